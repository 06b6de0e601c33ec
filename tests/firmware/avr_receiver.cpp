#include "avr_receiver.h"

#include <simavr/avr_ioport.h>
#include <simavr/sim_avr.h>
#include <simavr/sim_elf.h>
#include <simavr/sim_io.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

// libsimavr does not free the interrupt lines and symbol tables it
// allocates for a chip; under LeakSanitizer (the sanitizer build) those are
// its own and not the tests' leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:libsimavr.so\n"; }

namespace {

// The ATmega328P's USART0 registers (data addresses).
constexpr avr_io_addr_t kUcsr0a = 0xC0;
constexpr avr_io_addr_t kUcsr0b = 0xC1;
constexpr avr_io_addr_t kUcsr0c = 0xC2;
constexpr avr_io_addr_t kUbrr0l = 0xC4;
constexpr avr_io_addr_t kUbrr0h = 0xC5;
constexpr avr_io_addr_t kUdr0 = 0xC6;

// simavr's messages from warnings up, for the failure message of a run.
std::string simulatorMessages;

void CollectSimulatorMessage(avr_t*, const int level, const char* format, va_list arguments)
{
    if (level > LOG_WARNING) return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    simulatorMessages += text;
}

struct Simulation {
    FirmwareRun* run;
    const std::vector<PinChange>* changes;
    size_t nextChange;
    avr_irq_t* pin;
};

// The USART's registers: every access goes to the model.
uint8_t ReadStatus(avr_t* avr, avr_io_addr_t, void* param)
{
    return ReadUsartStatus(&static_cast<Simulation*>(param)->run->usart, avr->cycle);
}

void WriteRegister(avr_t* avr, avr_io_addr_t address, uint8_t value, void* param)
{
    Simulation* simulation = static_cast<Simulation*>(param);
    UsartModel* usart = &simulation->run->usart;
    avr->data[address] = value;
    switch (address) {
    case kUcsr0a: WriteUsartStatus(usart, avr->cycle, value); break;
    case kUcsr0b:
        WriteUsartControlB(usart, avr->cycle, value);
        if ((value & (kUsartUdrie | kUsartTxcie)) != 0) simulation->run->unmodelledInterrupt = true;
        break;
    case kUcsr0c: WriteUsartControlC(usart, avr->cycle, value); break;
    case kUbrr0l: WriteUsartBaudLow(usart, avr->cycle, value); break;
    case kUbrr0h: WriteUsartBaudHigh(usart, avr->cycle, value); break;
    case kUdr0: WriteUsartData(usart, avr->cycle, value); break;
    default: break;
    }
}

// Takes a register from simavr's USART: only the model sees its accesses.
void TakeRegister(avr_t* avr, avr_io_addr_t address, Simulation* simulation)
{
    const avr_io_addr_t io = AVR_DATA_TO_IO(address);
    avr->io[io].w.c = WriteRegister;
    avr->io[io].w.param = simulation;
    if (address == kUcsr0a) {
        avr->io[io].r.c = ReadStatus;
        avr->io[io].r.param = simulation;
    }
}

// Applies every change due now; the timer comes back for the next one.
avr_cycle_count_t ChangePin(avr_t* avr, avr_cycle_count_t, void* param)
{
    Simulation* simulation = static_cast<Simulation*>(param);
    const std::vector<PinChange>& changes = *simulation->changes;
    while (simulation->nextChange < changes.size() &&
           changes[simulation->nextChange].cycle <= avr->cycle) {
        avr_raise_irq(simulation->pin, changes[simulation->nextChange].high ? 1 : 0);
        ++simulation->nextChange;
    }
    if (simulation->nextChange == changes.size()) return 0;
    return changes[simulation->nextChange].cycle;
}

// simavr lets a sleeping chip's time pass in real time; the tests need
// none of it.
void SleepNotAtAll(avr_t*, avr_cycle_count_t) {}

struct AvrDeleter {
    void operator()(avr_t* avr) const
    {
        avr_terminate(avr);
        std::free(avr);
    }
};

}  // namespace

bool RunFirmware(const std::string& elfPath, const std::vector<PinChange>& changes,
                 uint64_t endCycle, FirmwareRun* run)
{
    simulatorMessages.clear();
    avr_global_logger_set(CollectSimulatorMessage);

    elf_firmware_t firmware;
    std::memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(elfPath.c_str(), &firmware) != 0) {
        run->error = "cannot read " + elfPath + ": " + simulatorMessages;
        return false;
    }
    std::unique_ptr<avr_t, AvrDeleter> avr(avr_make_mcu_by_name("atmega328p"));
    if (!avr) {
        std::free(firmware.flash);
        run->error = "simavr has no ATmega328P";
        return false;
    }
    avr_init(avr.get());
    avr_load_firmware(avr.get(), &firmware);
    std::free(firmware.flash);
    std::free(firmware.eeprom);
    avr->frequency = kCpuHz;
    avr->sleep = SleepNotAtAll;

    Simulation simulation{run, &changes, 0,
                          avr_io_getirq(avr.get(), AVR_IOCTL_IOPORT_GETIRQ('D'), 2)};
    if (simulation.pin == nullptr) {
        run->error = "simavr has no PD2";
        return false;
    }
    for (avr_io_addr_t address : {kUcsr0a, kUcsr0b, kUcsr0c, kUbrr0l, kUbrr0h, kUdr0}) {
        TakeRegister(avr.get(), address, &simulation);
    }
    avr_raise_irq(simulation.pin, 1);
    if (!changes.empty()) {
        avr_cycle_timer_register(avr.get(), changes.front().cycle, ChangePin, &simulation);
    }

    while (avr->cycle < endCycle) {
        const int state = avr_run(avr.get());
        if (state == cpu_Done || state == cpu_Crashed) {
            run->error = std::string("the simulated chip ") +
                         (state == cpu_Done ? "stopped" : "crashed") + " at cycle " +
                         std::to_string(avr->cycle) + ": " + simulatorMessages;
            return false;
        }
    }
    AdvanceUsart(&run->usart, avr->cycle);
    return true;
}
