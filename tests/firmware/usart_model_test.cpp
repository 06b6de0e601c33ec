// The USART model of the harness against the data sheet: a wrong model
// makes a correct firmware seem to lose bursts or a wrong one seem to work.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "usart_model.h"

namespace {

// One frame format and the frame length it must give: bits per frame times (U2X0 ? 8 : 16) times
// (UBRR0 + 1).
struct FrameFormat {
    const char* name;
    uint8_t controlC;
    uint8_t controlB;     // besides TXEN0
    bool doubleSpeed;     // U2X0, written after UBRR0
    uint16_t baudRate;
    uint64_t frameCycles;
};

void PrintTo(const FrameFormat& format, std::ostream* out) { *out << format.name; }

constexpr uint8_t k8Bits = 3 << kUsartUcszShift;
// For example, 8E1 is start, 8 data, parity and stop, 11 bits of 8 * 35 cycles; 9N1 takes UCSZ02
// from controlB.
const FrameFormat kFormats[] = {
    {"8N1DoubleSpeed", k8Bits, 0, true, 34, 10 * 8 * 35},
    {"8N1", k8Bits, 0, false, 16, 10 * 16 * 17},
    {"8E1", k8Bits | (2 << kUsartUpmShift), 0, true, 34, 11 * 8 * 35},
    {"8N2", k8Bits | kUsartUsbs, 0, true, 34, 11 * 8 * 35},
    {"9N1", k8Bits, kUsartUcsz2, true, 34, 11 * 8 * 35},
    {"5N1", 0, 0, true, 34, 7 * 8 * 35},
    {"8N1Baud300At16MHz", k8Bits, 0, false, 3332, 10 * 16 * 3333},
};

class FirmwareUsartFrameTime : public ::testing::TestWithParam<FrameFormat> {};

TEST_P(FirmwareUsartFrameTime, ComesFromTheRegistersAtTheWrite)
{
    const FrameFormat& format = GetParam();
    UsartModel usart;
    WriteUsartBaudHigh(&usart, 0, static_cast<uint8_t>(format.baudRate >> 8));
    WriteUsartBaudLow(&usart, 0, static_cast<uint8_t>(format.baudRate & 0xFF));
    WriteUsartControlC(&usart, 1, format.controlC);
    WriteUsartControlB(&usart, 2, format.controlB | kUsartTxen);
    // U2X0 comes after UBRR0 but before the data write, so the frame must reflect it: the time is
    // read at the write, not when UBRR0 was set.
    WriteUsartStatus(&usart, 3, format.doubleSpeed ? kUsartU2x : 0);
    const uint64_t bit = UsartBitCycles(usart.registers);
    // The write lands ten whole bits after the bit clock began, which is an edge, so the start bit
    // does not wait.
    WriteUsartData(&usart, 10 * bit, 0x55);
    ASSERT_EQ(usart.frames.size(), 1u);
    EXPECT_EQ(usart.frames[0].startCycle, 10 * bit);
    EXPECT_EQ(usart.frames[0].endCycle - usart.frames[0].startCycle, format.frameCycles);
}

INSTANTIATE_TEST_SUITE_P(Formats, FirmwareUsartFrameTime, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FrameFormat>& info) {
                             return std::string(info.param.name);
                         });

// 57,143 baud 8N1: 280 cycles a bit, 2800 a frame.
class FirmwareUsartModel : public ::testing::Test {
protected:
    // U2X0 with UBRR0 34 gives 8 * 35 = 280 cycles a bit; writing UBRR0L at cycle 0 puts the bit
    // clock's edges on multiples of 280.
    void SetUp() override
    {
        WriteUsartStatus(&usart, 0, kUsartU2x);
        WriteUsartBaudLow(&usart, 0, 34);
        WriteUsartControlB(&usart, 0, kUsartTxen);
    }

    // Each probe reads the status, which also brings the model up to the given cycle.
    bool BufferEmpty(uint64_t cycle) { return (ReadUsartStatus(&usart, cycle) & kUsartUdre) != 0; }
    bool Complete(uint64_t cycle) { return (ReadUsartStatus(&usart, cycle) & kUsartTxc) != 0; }

    static constexpr uint64_t kBit = 280;
    static constexpr uint64_t kFrame = 2800;
    UsartModel usart;
};

TEST_F(FirmwareUsartModel, HoldsOneByteBehindTheShiftRegisterAndIgnoresAThird)
{
    // The first byte goes to the idle shift register at once; its start
    // bit waits for the next edge of the bit clock.
    WriteUsartData(&usart, 100, 1);
    EXPECT_TRUE(BufferEmpty(101));
    WriteUsartData(&usart, 200, 2);
    EXPECT_FALSE(BufferEmpty(201));
    WriteUsartData(&usart, 300, 3);  // full: ignored
    EXPECT_EQ(usart.ignoredWrites, 1);
    // The second follows the first back to back and frees the buffer.
    EXPECT_FALSE(BufferEmpty(kBit + kFrame - 1));
    EXPECT_TRUE(BufferEmpty(kBit + kFrame));
    EXPECT_FALSE(Complete(kBit + 2 * kFrame - 1));
    EXPECT_TRUE(Complete(kBit + 2 * kFrame));
    // U2X0 goes with TXC0 because the write replaces U2X0; without it the bit time would double.
    WriteUsartStatus(&usart, kBit + 2 * kFrame + 1, kUsartTxc | kUsartU2x);
    EXPECT_FALSE(Complete(kBit + 2 * kFrame + 2));

    ASSERT_EQ(usart.frames.size(), 2u);
    EXPECT_EQ(usart.frames[0].value, 1);
    EXPECT_EQ(usart.frames[0].startCycle, kBit);
    EXPECT_EQ(usart.frames[1].value, 2);
    EXPECT_EQ(usart.frames[1].writeCycle, 200u);
    EXPECT_EQ(usart.frames[1].startCycle, kBit + kFrame);
    EXPECT_EQ(usart.frames[1].endCycle, kBit + 2 * kFrame);
}

TEST_F(FirmwareUsartModel, ABytePerFrameTimeNeverWaitsInTheBuffer)
{
    for (uint64_t i = 0; i < 50; ++i) {
        // Spacing by a frame and a bit leaves room for the wait for an edge: a write at 1000
        // starts at 1120 and ends at 3920, before the next write at 4080.
        const uint64_t cycle = 1000 + i * (kFrame + kBit);
        EXPECT_TRUE(BufferEmpty(cycle)) << i;
        WriteUsartData(&usart, cycle, static_cast<uint8_t>(i));
        EXPECT_TRUE(BufferEmpty(cycle + 1)) << i;
    }
    EXPECT_EQ(usart.frames.size(), 50u);
    EXPECT_EQ(usart.ignoredWrites, 0);
}

TEST_F(FirmwareUsartModel, SendsNothingWithTheTransmitterOff)
{
    // Clears TXEN0, which SetUp set.
    WriteUsartControlB(&usart, 10, 0);
    WriteUsartData(&usart, 20, 1);
    EXPECT_TRUE(usart.frames.empty());
    EXPECT_EQ(usart.writesWithTransmitterOff, 1);
}

}  // namespace
