// RC5: bi-phase with half-bit T = 889 us, 14 bits MSB first: S1 (1), S2 (1,
// or in RC5X the inverse of command bit 6), toggle, 5 address, 6 command.
// A one is space then mark, so the first burst is the second half of S1,
// the middle of the first bit: the frame's first byte (its `start`) is the
// interval from that burst to the next, the first byte after the pause.
#include "analyze_match.h"

namespace {

const double kRc5HalfBit = BiPhaseUnitMicroseconds(kRc5Timing);
const int32_t kRc5Bits = kRc5Timing.bits;

// Intervals of 2, 3 and 4 half-bit times.
const double kRc5Nominals[] = {Ticks(2 * kRc5HalfBit), Ticks(3 * kRc5HalfBit), Ticks(4 * kRc5HalfBit)};
const int32_t kRc5KindHalfBits[] = {2, 3, 4};
const int32_t kRc5KindCount = 3;
const uint32_t kRc5StepKinds = (1u << kRc5KindCount) - 1;
// How many repeated frames of one train are followed ahead to see that it
// splits into whole frames (a held button sends one every 114 ms).
const int32_t kRc5FramesAhead = 8;

// Bits of the 14-bit value (bit 13 = S1).
const int32_t kRc5SecondStartBit = 12;
const int32_t kRc5ToggleBit = 11;
const int32_t kRc5AddressShift = 6;
const uint64_t kRc5AddressMask = 0x1F;
const uint64_t kRc5CommandMask = 0x3F;
const int32_t kRc5ExtendedCommand = 64;

const IntervalLookup& Rc5Lookup() {
    static const IntervalLookup lookup = MakeIntervalLookup(kRc5Nominals, kRc5KindCount);
    return lookup;
}

const BiPhaseShape& Rc5Shape() {
    static const BiPhaseShape shape = [] {
        BiPhaseShape built = {&Rc5Lookup(), kRc5KindHalfBits, kRc5Bits, kRc5Timing.oneIsMarkFirst,
                              kRc5Timing.wideBit, nullptr};
        static const BiPhaseStepTable table = BuildBiPhaseSteps(built);
        built.table = &table;
        return built;
    }();
    return shape;
}

// The readings of a frame from bytes[offset] on.
MatchStatus ReadRc5Frames(const MatchInput& input, int32_t offset, BiPhaseFrames* frames) {
    frames->count = 0;
    if (offset < input.count && Rc5Lookup().kind[input.bytes[offset]] == kNoKind) {
        return MatchSettled;
    }
    // The first burst: the second half of S1, which is therefore 1.
    const BiPhaseState start = {0, 1, 1, 0.0};
    return ReadBiPhaseFrames(input, offset, Rc5Shape(), start, frames);
}

// Whether the frame of `data` that ends at bytes[end] ends in a pause (see
// the top): a value that is no step follows, or the same frame again after
// one pause value, itself ending so.  `depth` bounds how many such frames
// are followed ahead.
MatchStatus CheckRc5End(const MatchInput& input, int32_t end, uint64_t data, int32_t depth, bool* ends) {
    if (CheckFrameEnd(input, end, Rc5Lookup(), kRc5StepKinds, ends) == MatchNeedsMore) {
        return MatchNeedsMore;
    }
    if (*ends || depth >= kRc5FramesAhead) {
        *ends = true;
        return MatchSettled;
    }
    BiPhaseFrames next;
    if (ReadRc5Frames(input, end + 1, &next) == MatchNeedsMore) {
        return MatchNeedsMore;
    }
    for (int32_t f = 0; f < next.count && !*ends; ++f) {
        if (next.frames[f].length > end + 1 && next.frames[f].data == data &&
            CheckRc5End(input, next.frames[f].length, data, depth + 1, ends) == MatchNeedsMore) {
            return MatchNeedsMore;
        }
    }
    return MatchSettled;
}

}  // namespace

MatchStatus MatchRc5Frames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    BiPhaseFrames frames;
    if (ReadRc5Frames(input, 0, &frames) == MatchNeedsMore) {
        return MatchNeedsMore;
    }
    for (int32_t f = 0; f < frames.count; ++f) {
        const BiPhaseFrame& read = frames.frames[f];
        if (read.length == 0) {
            continue;
        }
        bool ends = true;
        if (CheckRc5End(input, read.length, read.data, 0, &ends) == MatchNeedsMore) {
            return MatchNeedsMore;
        }
        FrameCandidate candidate = MakeCandidate(input, ProtocolRc5, read.length, kRc5Bits, read.data,
                                                 read.errorPercent);
        candidate.trainGoesOn = !ends;
        const bool secondStart = ((read.data >> kRc5SecondStartBit) & 1u) != 0;
        candidate.frame.toggle = static_cast<int32_t>((read.data >> kRc5ToggleBit) & 1u);
        candidate.frame.address = static_cast<int32_t>((read.data >> kRc5AddressShift) & kRc5AddressMask);
        candidate.frame.command =
            static_cast<int32_t>(read.data & kRc5CommandMask) + (secondStart ? 0 : kRc5ExtendedCommand);
        found->push_back(candidate);
    }
    return MatchSettled;
}
