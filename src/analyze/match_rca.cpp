// RCA: a 4 ms + 4 ms leader, 24 bits MSB first (4 address bits, 8 command
// bits, then the same 12 inverted; 0.5 ms bursts, 1 ms / 2 ms spaces), a
// closing burst.  A frame only where the inverted half holds.
#include "analyze_match.h"

namespace {

enum RcaKind { kRcaLeader, kRcaZero, kRcaOne, kRcaKindCount };

const double kRcaNominals[kRcaKindCount] = {
    Ticks(kRcaTiming.leaderMicroseconds),
    Ticks(kRcaTiming.zeroMicroseconds),
    Ticks(kRcaTiming.oneMicroseconds),
};

const int32_t kRcaHalfBits = 12;
const uint64_t kRcaHalfMask = (1u << kRcaHalfBits) - 1;
const int32_t kRcaAddressShift = 8;
const uint64_t kRcaCommandMask = 0xFF;

const IntervalLookup& RcaLookup() {
    static const IntervalLookup lookup = MakeIntervalLookup(kRcaNominals, kRcaKindCount);
    return lookup;
}

}  // namespace

MatchStatus MatchRcaFrames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    const PulseFrameShape shape = {&RcaLookup(), kRcaNominals, 1u << kRcaLeader, kRcaZero, kRcaOne,
                                   kRcaTiming.bits, true};
    MatchStatus status = MatchSettled;
    FrameCandidate candidate;
    if (!ReadPulseCandidate(input, shape, ProtocolRca, &status, &candidate)) {
        return status;
    }
    const uint64_t data = candidate.frame.data;
    const uint64_t first = data >> kRcaHalfBits;
    if ((first ^ (data & kRcaHalfMask)) != kRcaHalfMask) {
        return MatchSettled;
    }
    candidate.frame.address = static_cast<int32_t>(first >> kRcaAddressShift);
    candidate.frame.command = static_cast<int32_t>(first & kRcaCommandMask);
    found->push_back(candidate);
    return MatchSettled;
}
