// The nominal timings of the infrared protocols, as the receiver sees them:
// periods from one burst's start to the next burst's start, in
// microseconds.  irtick-sim sends frames with them and irtick-analyze's
// matchers measure against them; neither keeps a copy.
#pragma once

#include <cstdint>

#include "ir/sharp_frame.h"

// Pulse distance: every bit is a burst and a space, its value the length
// of the period; an optional leader before the bits, and (for most) a
// closing burst after them.
struct PulseDistanceTiming {
    int64_t leaderMicroseconds;       // leader burst start to first bit burst; 0: no leader
    int64_t markMicroseconds;         // a bit's burst
    int64_t zeroMicroseconds;         // a 0 bit's period
    int64_t oneMicroseconds;          // a 1 bit's period
    int32_t bits;                     // 0: Sony's, which vary
    bool mostSignificantFirst;        // else the payload's bit 0 goes first
    int64_t framePeriodMicroseconds;  // frame start to frame start of a held button
};

// NEC: 9 ms + 4.5 ms leader, 562.5 us bursts, 32 bits (address, inverted
// address, command, inverted command), a closing burst.
constexpr PulseDistanceTiming kNecTiming = {13500, 563, 1125, 2250, 32, false, 108000};
// NEC's repeat frame (also LG's and NEC42's): 9 ms + 2.25 ms, a closing burst.
constexpr int64_t kNecRepeatMicroseconds = 11250;
// NEC42 (Aiwa, Sanyo): NEC's timing, 13 address bits, the 13 inverted,
// 8 command bits, the 8 inverted.
constexpr PulseDistanceTiming kNec42Timing = {13500, 563, 1125, 2250, 42, false, 108000};
// Samsung32: 4.5 ms + 4.5 ms leader, 32 bits (address twice, command,
// inverted command); a held button sends the whole frame again.
constexpr PulseDistanceTiming kSamsungTiming = {9000, 560, 1120, 2250, 32, false, 108000};
// JVC: 8.4 ms + 4.2 ms leader, 16 bits (address, command); a held button
// sends the bits again without the leader.
constexpr PulseDistanceTiming kJvcTiming = {12600, 525, 1050, 2100, 16, false, 55000};
// LG: NEC's leader (8.4 ms + 4.2 ms on some remotes), 28 bits most
// significant first (address 8, command 16, checksum 4); NEC repeat frames.
constexpr PulseDistanceTiming kLgTiming = {13500, 560, 1120, 2250, 28, true, 108000};
constexpr int64_t kLgShortLeaderMicroseconds = 12600;
// Kaseikyo: T = 432 us, 8T + 4T leader, T bursts, 0: 2T, 1: 4T periods,
// 48 bits (16-bit vendor, then 32 data bits).
constexpr PulseDistanceTiming kKaseikyoTiming = {5184, 432, 864, 1728, 48, false, 130000};
// Sharp and Denon's variant: no leader, 320 us bursts, 15 bits (5 address,
// 8 command, 2 extension bits), then the twin frame 40 ms after the first.
constexpr PulseDistanceTiming kSharpTiming = {0, 320, 1000, 2000, kSharpBits, false, 40000};
// Sony (SIRC): 2.4 ms + 0.6 ms start, 0.6 ms spaces, 0: 0.6 ms, 1: 1.2 ms
// bursts; 12, 15 or 20 bits and no closing burst; frames every 45 ms.
constexpr PulseDistanceTiming kSonyTiming = {3000, 600, 1200, 1800, 0, false, 45000};
// RCA: 4 ms + 4 ms leader, 0.5 ms bursts, 1 ms / 2 ms spaces, 24 bits most
// significant first (4 address, 8 command, the 12 inverted), a closing burst.
constexpr PulseDistanceTiming kRcaTiming = {8000, 500, 1500, 2500, 24, true, 64000};

// Bi-phase: every bit is two half-bit cells of T, one mark and one space.
struct BiPhaseTiming {
    int64_t unitNumerator;            // T = unitNumerator / unitDenominator us
    int64_t unitDenominator;
    int32_t leaderMarkUnits;          // 0: no leader
    int32_t leaderSpaceUnits;
    int32_t bits;
    int64_t framePeriodMicroseconds;  // frame start to frame start of a held button
};

// RC5: T = 889 us (32 periods of 36 kHz), 14 bits, a one is space then mark.
constexpr BiPhaseTiming kRc5Timing = {8000, 9, 0, 0, 14, 113778};
// RC6 mode 0: T = 444 us, a 6T mark + 2T space leader, 21 bits (the toggle
// bit twice as wide), a one is mark then space.
constexpr BiPhaseTiming kRc6Timing = {4000, 9, 6, 2, 21, 107000};

constexpr double BiPhaseUnitMicroseconds(const BiPhaseTiming& timing) {
    return static_cast<double>(timing.unitNumerator) / static_cast<double>(timing.unitDenominator);
}
