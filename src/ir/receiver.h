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

// A byte takes about 175 us (almost 3 ticks) to send, so no two bursts
// that the receiver reports start closer than that: a byte below
// kWrappedByteLimit stands for an interval that wrapped the counter once
// (bytes 0, 1 and 2 for 256, 257 and 258 ticks).
constexpr unsigned kWrappedByteLimit = 3;

// The interval in ticks that a byte stands for, the wrap undone.
inline constexpr unsigned UnwrapIntervalByte(uint8_t byte)
{
    return byte < kWrappedByteLimit ? byte + static_cast<unsigned>(kCounterSpan) : byte;
}
