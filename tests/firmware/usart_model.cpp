/*
 * Simulates the USART transmitter lazily: nothing runs between accesses, so each register function
 * first calls AdvanceUsart to retire every frame whose end cycle has passed and to move a waiting
 * byte into the shift register, then applies its own effect. StartFrame is the one place a frame
 * begins. It appends a UsartFrame record and sets shiftEndCycle, which AdvanceUsart compares
 * against. Frame length is read from the registers at that moment, so later register writes change
 * only later frames.
 */
#include "usart_model.h"

namespace {

// Moves a byte into the idle shift register at `cycle`: its start bit at
// the next edge of the bit clock.
void StartFrame(UsartModel* model, uint64_t cycle, uint8_t value, uint64_t writeCycle)
{
    const uint64_t bit = UsartBitCycles(model->registers);
    const uint64_t since = cycle - model->bitClockOrigin;
    // Rounds the elapsed time up to a whole number of bits: with origin 0 and 280 cycles a bit,
    // cycle 100 gives 280, and cycle 280 stays 280.
    const uint64_t start = model->bitClockOrigin + (since + bit - 1) / bit * bit;
    const uint64_t end = start + bit * static_cast<uint64_t>(UsartFrameBits(model->registers));
    model->frames.push_back({value, writeCycle, start, end});
    model->shifting = true;
    model->shiftEndCycle = end;
    model->transmitComplete = false;
}

}  // namespace

uint64_t UsartBitCycles(const UsartRegisters& registers)
{
    const uint64_t perCount = (registers.controlA & kUsartU2x) != 0 ? 8 : 16;
    // With U2X0 set and UBRR0 34 this is 8 * 35 = 280 cycles.
    return perCount * (static_cast<uint64_t>(registers.baudRate & 0x0FFF) + 1);
}

int32_t UsartFrameBits(const UsartRegisters& registers)
{
    const int32_t size = ((registers.controlC >> kUsartUcszShift) & 3) |
                         ((registers.controlB & kUsartUcsz2) != 0 ? 4 : 0);
    // UCSZ0 0..3 are 5..8 data bits, 7 is 9; 4..6 are reserved.
    const int32_t dataBits = size == 7 ? 9 : 5 + (size & 3);
    const int32_t parityBits = ((registers.controlC >> kUsartUpmShift) & 3) != 0 ? 1 : 0;
    const int32_t stopBits = (registers.controlC & kUsartUsbs) != 0 ? 2 : 1;
    // Reset's 8N1 (controlC 0x06, size 3) gives 1 + 8 + 0 + 1 = 10 bits.
    return 1 + dataBits + parityBits + stopBits;
}

void AdvanceUsart(UsartModel* model, uint64_t cycle)
{
    // This is a loop because, by the time of the access, the buffered byte's frame may have ended
    // as well.
    while (model->shifting && model->shiftEndCycle <= cycle) {
        model->shifting = false;
        if (model->bufferFull) {
            // The next frame follows at once: the previous one ended on an
            // edge of the bit clock.
            model->bufferFull = false;
            // Starting at shiftEndCycle rather than at the access cycle keeps frames back to back,
            // however late the access comes.
            StartFrame(model, model->shiftEndCycle, model->bufferValue, model->bufferWriteCycle);
        } else {
            model->transmitComplete = true;
        }
    }
}

uint8_t ReadUsartStatus(UsartModel* model, uint64_t cycle)
{
    AdvanceUsart(model, cycle);
    uint8_t status = model->registers.controlA & (kUsartU2x | kUsartMpcm);
    if (!model->bufferFull) status |= kUsartUdre;
    if (model->transmitComplete) status |= kUsartTxc;
    return status;
}

void WriteUsartStatus(UsartModel* model, uint64_t cycle, uint8_t value)
{
    AdvanceUsart(model, cycle);
    model->registers.controlA = value & (kUsartU2x | kUsartMpcm);
    // Only a 1 clears TXC0; writing 0 leaves it as it was.
    if ((value & kUsartTxc) != 0) model->transmitComplete = false;
}

void WriteUsartControlB(UsartModel* model, uint64_t cycle, uint8_t value)
{
    AdvanceUsart(model, cycle);
    model->registers.controlB = value;
}

void WriteUsartControlC(UsartModel* model, uint64_t cycle, uint8_t value)
{
    AdvanceUsart(model, cycle);
    model->registers.controlC = value;
}

void WriteUsartBaudLow(UsartModel* model, uint64_t cycle, uint8_t value)
{
    AdvanceUsart(model, cycle);
    // Keeps the high nibble, so the two halves can be written in either order.
    model->registers.baudRate = static_cast<uint16_t>((model->registers.baudRate & 0x0F00) | value);
    // Writing UBRR0L restarts the bit clock.
    model->bitClockOrigin = cycle;
}

void WriteUsartBaudHigh(UsartModel* model, uint64_t cycle, uint8_t value)
{
    AdvanceUsart(model, cycle);
    model->registers.baudRate =
        static_cast<uint16_t>((model->registers.baudRate & 0x00FF) | ((value & 0x0F) << 8));
}

void WriteUsartData(UsartModel* model, uint64_t cycle, uint8_t value)
{
    AdvanceUsart(model, cycle);
    if ((model->registers.controlB & kUsartTxen) == 0) {
        ++model->writesWithTransmitterOff;
        return;
    }
    if (model->bufferFull) {
        ++model->ignoredWrites;
        return;
    }
    if (model->shifting) {
        model->bufferFull = true;
        model->bufferValue = value;
        model->bufferWriteCycle = cycle;
        return;
    }
    // The write cycle also serves as the point the start bit is aligned from.
    StartFrame(model, cycle, value, cycle);
}
