// LG: a 9 ms + 4.5 ms leader (8.4 ms + 4.2 ms on some remotes), 28 bits MSB
// first (8 address bits, 16 command bits, a 4-bit checksum: the sum of the
// command's nibbles), a closing burst; a held button sends NEC-style repeat
// frames.  It shares NEC's leader: 28 bits against NEC's 32, and a frame
// ends only where a pause follows its last bit.
#include "analyze_match.h"

namespace {

enum LgKind { kLgLeader, kLgShortLeader, kLgZero, kLgOne, kLgKindCount };

const double kLgNominals[kLgKindCount] = {
    Ticks(kLgTiming.leaderMicroseconds),
    Ticks(kLgShortLeaderMicroseconds),
    Ticks(kLgTiming.zeroMicroseconds),
    Ticks(kLgTiming.oneMicroseconds),
};

const int32_t kLgChecksumBits = 4;
const uint64_t kNibbleMask = 0xF;
const uint64_t kLgCommandMask = 0xFFFF;
const int32_t kLgAddressShift = 20;

const IntervalLookup& LgLookup() {
    static const IntervalLookup lookup = MakeIntervalLookup(kLgNominals, kLgKindCount);
    return lookup;
}

}  // namespace

MatchStatus MatchLgFrames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    const PulseFrameShape shape = {&LgLookup(), kLgNominals, (1u << kLgLeader) | (1u << kLgShortLeader),
                                   kLgZero, kLgOne, kLgTiming.bits, true};
    MatchStatus status = MatchSettled;
    FrameCandidate candidate;
    if (!ReadPulseCandidate(input, shape, ProtocolLg, &status, &candidate)) {
        return status;
    }
    const uint64_t data = candidate.frame.data;
    const uint64_t command = (data >> kLgChecksumBits) & kLgCommandMask;
    uint64_t sum = 0;
    for (uint64_t rest = command; rest != 0; rest >>= 4) {
        sum += rest & kNibbleMask;
    }
    candidate.frame.checksumOk = (sum & kNibbleMask) == (data & kNibbleMask) ? 1 : 0;
    if (candidate.frame.checksumOk != 0) {
        candidate.frame.address = static_cast<int32_t>(data >> kLgAddressShift);
        candidate.frame.command = static_cast<int32_t>(command);
    } else if (candidate.leaderMerged) {
        return MatchSettled;  // a merged leader needs the frame's own check
    }
    found->push_back(candidate);
    return MatchSettled;
}
