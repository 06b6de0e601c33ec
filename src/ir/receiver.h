// The receiver's own facts, which irtick, irtick-sim and irtick-analyze all
// build on: it measures the time from the start of one infrared burst to
// the start of the next on an 8-bit counter of 64 us ticks, and sends the
// count, modulo 256, as one byte at 57600 baud.
#pragma once

#include <cstdint>

// One tick of the receiver's counter, in microseconds.
constexpr int32_t kTickMicroseconds = 64;
// The same as a shift: ticks << kTickShift are microseconds.
constexpr unsigned kTickShift = 6;
static_assert((1 << kTickShift) == kTickMicroseconds, "the tick is a power of two");

// The counter is 8 bits wide: a byte is the interval modulo kCounterSpan
// ticks.
constexpr int32_t kCounterSpan = 256;
constexpr uint32_t kCounterMask = kCounterSpan - 1;

// No protocol's interval is shorter than about 0.9 ms (14 ticks), so a
// byte below kWrappedByteLimit is taken as an interval that wrapped the
// counter once (bytes 0, 1 and 2 for 256, 257 and 258 ticks).  Only noise
// comes closer: a receiver with a buffered serial port may report two
// starts as little as 2 ticks apart, which then shows as 258.
constexpr unsigned kWrappedByteLimit = 3;

// The interval in ticks that a byte stands for, the wrap undone.
inline constexpr unsigned UnwrapIntervalByte(uint8_t byte)
{
    return byte < kWrappedByteLimit ? byte + static_cast<unsigned>(kCounterSpan) : byte;
}
