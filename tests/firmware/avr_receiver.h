// The receiver's firmware in a simulated ATmega328P at 16 MHz (libsimavr):
// the program's .elf loaded as avrdude would flash it, the module's output
// driven on PD2, and the USART's transmitter replaced by the model of
// usart_model.h, so that what the program sends is what the chip would.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ir/receiver.h"
#include "usart_model.h"

constexpr uint64_t kCpuHz = 16000000;
constexpr uint64_t kCyclesPerMicrosecond = kCpuHz / 1000000;
// One receiver tick in cycles: 1024, the firmware's timer prescaler.
constexpr uint64_t kCyclesPerTick = kTickMicroseconds * kCyclesPerMicrosecond;

// The module's output changes to `high` at `cycle` (cycles from reset).
struct PinChange {
    uint64_t cycle;
    bool high;
};

struct FirmwareRun {
    UsartModel usart;
    // The program enabled a USART interrupt (UDRIE0, TXCIE0) that the
    // model does not raise.
    bool unmodelledInterrupt = false;
    std::string error;  // why the run did not go through; empty if it did
};

// Runs the program from reset until `endCycle` with PD2 high (the module's
// idle level) until the first change.  false (and run->error) if the
// program cannot be loaded or the simulated chip stops or crashes.
bool RunFirmware(const std::string& elfPath, const std::vector<PinChange>& changes,
                 uint64_t endCycle, FirmwareRun* run);
