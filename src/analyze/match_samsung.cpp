// Samsung32: a 4.5 ms + 4.5 ms leader, 32 bits LSB first (address, address,
// command, inverted command), a closing burst.  A held button sends the
// whole frame again, which is a frame of its own.
#include "analyze_match.h"

namespace {

enum SamsungKind { kSamsungLeader, kSamsungZero, kSamsungOne, kSamsungKindCount };

const double kSamsungNominals[kSamsungKindCount] = {
    Ticks(kSamsungTiming.leaderMicroseconds),
    Ticks(kSamsungTiming.zeroMicroseconds),
    Ticks(kSamsungTiming.oneMicroseconds),
};

const uint64_t kByteMask = 0xFF;

const IntervalLookup& SamsungLookup() {
    static const IntervalLookup lookup = MakeIntervalLookup(kSamsungNominals, kSamsungKindCount);
    return lookup;
}

}  // namespace

MatchStatus MatchSamsungFrames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    const PulseFrameShape shape = {&SamsungLookup(), kSamsungNominals, 1u << kSamsungLeader, kSamsungZero,
                                   kSamsungOne, kSamsungTiming.bits, false};
    MatchStatus status = MatchSettled;
    FrameCandidate candidate;
    if (!ReadPulseCandidate(input, shape, ProtocolSamsung32, &status, &candidate)) {
        return status;
    }
    const uint64_t data = candidate.frame.data;
    const uint64_t command = (data >> 16) & kByteMask;
    const uint64_t inverted = (data >> 24) & kByteMask;
    const bool addressTwice = (data & kByteMask) == ((data >> 8) & kByteMask);
    candidate.frame.address = static_cast<int32_t>(data & kByteMask);
    if ((command ^ inverted) == kByteMask) {
        candidate.frame.command = static_cast<int32_t>(command);
    }
    // A merged leader needs the frame's own check.
    if (candidate.leaderMerged && (!addressTwice || candidate.frame.command == kNoValue)) {
        return MatchSettled;
    }
    found->push_back(candidate);
    return MatchSettled;
}
