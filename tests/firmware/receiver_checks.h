// What the receiver must send for the bursts it was shown, judged from the
// falling edges driven on PD2 and the frames the USART model sent.
//
// Each byte belongs to the edge whose interrupt wrote it: the last falling
// edge before the write, no more than kInterruptLatencyCycles earlier.
// Every byte is checked against the interval it measures: from the edge of
// the byte before it (for the first byte, from the first edge after reset)
// to its own edge, in ticks; the byte must be that interval modulo 256
// within one tick (give or take the interrupt's latency).  So time is
// never lost: the intervals of the bytes add up to the time from the first
// edge to the last reported one.  An edge without a byte must be a glitch
// (less than 2 ticks after the last reported start) or have found the
// transmit buffer full; an edge at least 180 us after the edge before it
// must have its byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "usart_model.h"

// From a falling edge to the interrupt's write of its byte, at most: a
// wake-up, the interrupt's entry and its code (about 40 cycles), and an
// interrupt that was running when the edge came.
constexpr uint64_t kInterruptLatencyCycles = 200;
// How much that latency may differ between two edges when neither waits
// for another interrupt: an instruction of up to 4 cycles to finish, the
// wake-up from sleep.
constexpr uint64_t kLatencyJitterCycles = 16;

struct ReceiverVerdict {
    std::vector<std::string> faults;  // empty: all is well
    int32_t reported = 0;             // edges that sent a byte
    int32_t glitches = 0;             // edges dropped as glitches
    int32_t merged = 0;               // edges that found the buffer full
    double largestErrorTicks = 0;     // |byte - interval| at its worst
};

// `edges`: the falling edges driven, in cycles from reset, in order.
ReceiverVerdict JudgeReceiverBytes(const std::vector<uint64_t>& edges, const UsartModel& usart);

// The first faults of a verdict, one per line, for a failure message.
std::string DescribeFaults(const ReceiverVerdict& verdict);
