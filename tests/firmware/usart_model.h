// The transmitter of the ATmega328P's USART as the hardware has it, worked
// out from its registers at each access: a transmit buffer (UDR0) in front
// of a shift register.  simavr 1.6's own model differs in ways that matter
// here: it counts a parity bit that 8N1 does not send, computes the byte
// time only when UBRR0 is written (a later U2X0 is missed), accepts a byte
// written into a full buffer and only reports the buffer empty once the
// whole byte has gone, so the test harness puts this model in its place.
//
// The model:
//   - a frame is a start bit, 5 to 9 data bits (UCSZ0), a parity bit when
//     UPM0 asks for one, and one or two stop bits (USBS0); a bit lasts
//     (U2X0 ? 8 : 16) * (UBRR0 + 1) cycles, taken from the registers when
//     the byte moves into the shift register;
//   - a byte written while the shift register is idle moves into it at
//     once (the buffer stays empty, UDRE0 stays set) and its start bit
//     begins at the next edge of the bit clock, which runs from the last
//     write of UBRR0;
//   - a byte written while a frame is shifting waits in the buffer (UDRE0
//     clear) and follows the frame back to back;
//   - a byte written while the buffer is full is ignored, as the data
//     sheet says; the model counts it;
//   - TXC0 rises when a frame ends with the buffer empty; writing a 1 to
//     it clears it.
// Cycles are the simulated CPU's clock cycles from reset.
#pragma once

#include <cstdint>
#include <vector>

// The register bits the model reads (the data sheet's names and places).
constexpr uint8_t kUsartMpcm = 1 << 0;    // UCSR0A
constexpr uint8_t kUsartU2x = 1 << 1;     // UCSR0A
constexpr uint8_t kUsartUdre = 1 << 5;    // UCSR0A
constexpr uint8_t kUsartTxc = 1 << 6;     // UCSR0A
constexpr uint8_t kUsartUcsz2 = 1 << 2;   // UCSR0B
constexpr uint8_t kUsartTxen = 1 << 3;    // UCSR0B
constexpr uint8_t kUsartUdrie = 1 << 5;   // UCSR0B
constexpr uint8_t kUsartTxcie = 1 << 6;   // UCSR0B
constexpr uint8_t kUsartUsbs = 1 << 3;    // UCSR0C
constexpr uint8_t kUsartUpmShift = 4;     // UCSR0C, two bits
constexpr uint8_t kUsartUcszShift = 1;    // UCSR0C, two bits

struct UsartRegisters {
    uint8_t controlA = kUsartUdre;  // UCSR0A: only U2X0 and MPCM0 are kept from writes
    uint8_t controlB = 0;           // UCSR0B
    uint8_t controlC = 0x06;        // UCSR0C: 8N1 after reset
    uint16_t baudRate = 0;          // UBRR0, 12 bits
};

// One byte the transmitter sent.
struct UsartFrame {
    uint8_t value;
    uint64_t writeCycle;  // when the program wrote it to UDR0
    uint64_t startCycle;  // its start bit
    uint64_t endCycle;    // the end of its last stop bit: when a receiver has it
};

struct UsartModel {
    UsartRegisters registers;
    uint64_t bitClockOrigin = 0;  // the last write of UBRR0
    bool shifting = false;
    uint64_t shiftEndCycle = 0;   // the end of the frame in the shift register
    bool bufferFull = false;
    uint8_t bufferValue = 0;
    uint64_t bufferWriteCycle = 0;
    bool transmitComplete = false;  // TXC0
    std::vector<UsartFrame> frames;  // in the order sent, the one shifting included
    int32_t ignoredWrites = 0;       // into a full buffer
    int32_t writesWithTransmitterOff = 0;
};

// Cycles per bit and bits per frame from the registers.
uint64_t UsartBitCycles(const UsartRegisters& registers);
int32_t UsartFrameBits(const UsartRegisters& registers);

// Brings the model up to `cycle`: frames that ended, the buffer moved on.
void AdvanceUsart(UsartModel* model, uint64_t cycle);

// What the program sees and does, each at `cycle`.
uint8_t ReadUsartStatus(UsartModel* model, uint64_t cycle);                 // UCSR0A
void WriteUsartStatus(UsartModel* model, uint64_t cycle, uint8_t value);    // UCSR0A
void WriteUsartControlB(UsartModel* model, uint64_t cycle, uint8_t value);  // UCSR0B
void WriteUsartControlC(UsartModel* model, uint64_t cycle, uint8_t value);  // UCSR0C
void WriteUsartBaudLow(UsartModel* model, uint64_t cycle, uint8_t value);   // UBRR0L
void WriteUsartBaudHigh(UsartModel* model, uint64_t cycle, uint8_t value);  // UBRR0H
void WriteUsartData(UsartModel* model, uint64_t cycle, uint8_t value);      // UDR0
