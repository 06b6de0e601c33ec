// The nominal timings of the infrared protocols: periods from one burst's
// start to the next burst's start, as the receiver sees them, and the
// bursts (marks) within them and the carrier, for the formats that hold
// durations; in microseconds and hertz.  irtick-sim sends frames with them,
// irtick-analyze's matchers measure against them and its remote files,
// Pronto and lircd exports and diagrams write them; none keeps a copy.
#pragma once

#include <cstdint>

#include "ir/sharp_frame.h"

// Pulse distance: every bit is a burst and a space, its value the length
// of the period; an optional leader before the bits, and (for most) a
// closing burst after them.  Sony's bits are told by their bursts' length
// rather than by the space (pulse width), which the periods show alike.
struct PulseDistanceTiming {
    int64_t leaderMicroseconds;       // leader burst start to first bit burst; 0: no leader
    int64_t leaderMarkMicroseconds;   // the leader's burst; the rest of the leader is space
    int64_t markMicroseconds;         // a 0 bit's burst (a 1 bit's too, but Sony's); the closing burst
    int64_t oneMarkMicroseconds;      // a 1 bit's burst
    int64_t zeroMicroseconds;         // a 0 bit's period
    int64_t oneMicroseconds;          // a 1 bit's period
    int32_t bits;                     // 0: Sony's, which vary
    bool mostSignificantFirst;        // else the payload's bit 0 goes first
    bool closingBurst;                // a burst ends the last bit's period
    int64_t framePeriodMicroseconds;  // frame start to frame start of a held button
    int32_t carrierHertz;
};

// In the order of the fields: leader, leader mark, 0 mark, 1 mark, 0 period,
// 1 period, bits, most significant first, closing burst, frame period,
// carrier.
// NEC: 9 ms + 4.5 ms leader, 562.5 us bursts, 32 bits (address, inverted
// address, command, inverted command), a closing burst; 38 kHz.
constexpr PulseDistanceTiming kNecTiming = {
    13500, 9000, 563, 563, 1125, 2250, 32, false, true, 108000, 38000};
// NEC's repeat frame (also LG's and NEC42's): NEC's leader burst, then
// 2.25 ms of space, a closing burst.
constexpr int64_t kNecRepeatMicroseconds = 11250;
// A timing with another bit count.
constexpr PulseDistanceTiming WithBits(PulseDistanceTiming timing, int32_t bits) {
    timing.bits = bits;
    return timing;
}
// NEC42 (Aiwa, Sanyo): NEC's timing, 13 address bits, the 13 inverted,
// 8 command bits, the 8 inverted.
constexpr PulseDistanceTiming kNec42Timing = WithBits(kNecTiming, 42);
// Samsung32: 4.5 ms + 4.5 ms leader, 32 bits (address twice, command,
// inverted command); a held button sends the whole frame again.
constexpr PulseDistanceTiming kSamsungTiming = {
    9000, 4500, 560, 560, 1120, 2250, 32, false, true, 108000, 38000};
// JVC: 8.4 ms + 4.2 ms leader, 16 bits (address, command); a held button
// sends the bits again without the leader.
constexpr PulseDistanceTiming kJvcTiming = {
    12600, 8400, 525, 525, 1050, 2100, 16, false, true, 55000, 38000};
// LG: NEC's leader (8.4 ms + 4.2 ms on some remotes), 28 bits most
// significant first (address 8, command 16, checksum 4); NEC repeat frames.
constexpr PulseDistanceTiming kLgTiming = {
    13500, 9000, 560, 560, 1120, 2250, 28, true, true, 108000, 38000};
constexpr int64_t kLgShortLeaderMicroseconds = 12600;
// Kaseikyo: T = 432 us, 8T + 4T leader, T bursts, 0: 2T, 1: 4T periods,
// 48 bits (16-bit vendor, then 32 data bits); 37 kHz.
constexpr PulseDistanceTiming kKaseikyoTiming = {
    5184, 3456, 432, 432, 864, 1728, 48, false, true, 130000, 37000};
// Sharp and Denon's variant: no leader, 320 us bursts, 15 bits (5 address,
// 8 command, 2 extension bits), then the twin frame 40 ms after the first.
constexpr PulseDistanceTiming kSharpTiming = {
    0, 0, 320, 320, 1000, 2000, kSharpBits, false, true, 40000, 38000};
// Sony (SIRC): 2.4 ms + 0.6 ms start, 0.6 ms spaces, 0: 0.6 ms, 1: 1.2 ms
// bursts; 12, 15 or 20 bits and no closing burst; frames every 45 ms; 40 kHz.
constexpr PulseDistanceTiming kSonyTiming = {
    3000, 2400, 600, 1200, 1200, 1800, 0, false, false, 45000, 40000};
// RCA: 4 ms + 4 ms leader, 0.5 ms bursts, 1 ms / 2 ms spaces, 24 bits most
// significant first (4 address, 8 command, the 12 inverted), a closing burst;
// 56 kHz.
constexpr PulseDistanceTiming kRcaTiming = {
    8000, 4000, 500, 500, 1500, 2500, 24, true, true, 64000, 56000};

// Bi-phase: every bit is two half-bit cells of T, one mark and one space.
struct BiPhaseTiming {
    int64_t unitNumerator;            // T = unitNumerator / unitDenominator us
    int64_t unitDenominator;
    int32_t leaderMarkUnits;          // 0: no leader
    int32_t leaderSpaceUnits;
    int32_t bits;
    bool oneIsMarkFirst;              // else a one is space then mark
    int32_t wideBit;                  // the bit (in sending order) whose cells are 2T; -1: none
    int64_t framePeriodMicroseconds;  // frame start to frame start of a held button
    int32_t carrierHertz;
};

// RC5: T = 889 us (32 periods of 36 kHz), 14 bits, a one is space then mark.
constexpr BiPhaseTiming kRc5Timing = {8000, 9, 0, 0, 14, false, -1, 113778, 36000};
// RC6 mode 0: T = 444 us, a 6T mark + 2T space leader, 21 bits (the toggle
// bit, the fifth sent, twice as wide), a one is mark then space; 36 kHz.
constexpr BiPhaseTiming kRc6Timing = {4000, 9, 6, 2, 21, true, 4, 107000, 36000};

constexpr double BiPhaseUnitMicroseconds(const BiPhaseTiming& timing) {
    return static_cast<double>(timing.unitNumerator) / static_cast<double>(timing.unitDenominator);
}

// The spaces that the periods and bursts leave.
constexpr int64_t LeaderSpaceMicroseconds(const PulseDistanceTiming& timing) {
    return timing.leaderMicroseconds - timing.leaderMarkMicroseconds;
}
constexpr int64_t ZeroSpaceMicroseconds(const PulseDistanceTiming& timing) {
    return timing.zeroMicroseconds - timing.markMicroseconds;
}
constexpr int64_t OneSpaceMicroseconds(const PulseDistanceTiming& timing) {
    return timing.oneMicroseconds - timing.oneMarkMicroseconds;
}
// NEC's repeat frame as a mark and a space.
constexpr int64_t kNecRepeatMarkMicroseconds = kNecTiming.leaderMarkMicroseconds;
constexpr int64_t kNecRepeatSpaceMicroseconds = kNecRepeatMicroseconds - kNecRepeatMarkMicroseconds;
