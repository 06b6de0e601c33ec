// NEC: a 9 ms + 4.5 ms leader, 32 bits LSB first (address, inverted address,
// command, inverted command), a closing burst; a held button sends repeat
// frames (9 ms + 2.25 ms and a closing burst) every 108 ms.  NEC42 has the
// same timing and 42 bits: 13 address bits, the 13 inverted, 8 command
// bits, the 8 inverted; it is a frame only where both halves hold.
#include "analyze_match.h"

namespace {

enum NecKind { kNecLeader, kNecRepeat, kNecZero, kNecOne, kNecKindCount };

const double kNecNominals[kNecKindCount] = {
    Ticks(kNecTiming.leaderMicroseconds),
    Ticks(kNecRepeatMicroseconds),  // repeat frame: its burst to the closing burst
    Ticks(kNecTiming.zeroMicroseconds),
    Ticks(kNecTiming.oneMicroseconds),
};

const int32_t kNec42AddressBits = 13;
const uint64_t kNec42AddressMask = (1u << kNec42AddressBits) - 1;
const int32_t kNec42CommandShift = 2 * kNec42AddressBits;
const uint64_t kByteMask = 0xFF;

const IntervalLookup& NecLookup() {
    static const IntervalLookup lookup = MakeIntervalLookup(kNecNominals, kNecKindCount);
    return lookup;
}

PulseFrameShape NecShape(int32_t bits) {
    return PulseFrameShape{&NecLookup(), kNecNominals, 1u << kNecLeader, kNecZero, kNecOne, bits, false};
}

// A byte followed by its complement.
bool IsComplementPair(uint64_t low, uint64_t high) { return ((low ^ high) & kByteMask) == kByteMask; }

}  // namespace

MatchStatus MatchNecFrames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    MatchStatus status = MatchSettled;
    FrameCandidate candidate;
    if (!ReadPulseCandidate(input, NecShape(kNecTiming.bits), ProtocolNec, &status, &candidate)) {
        return status;
    }
    const uint64_t data = candidate.frame.data;
    const uint64_t byte0 = data & kByteMask;
    const uint64_t byte1 = (data >> 8) & kByteMask;
    const uint64_t byte2 = (data >> 16) & kByteMask;
    const uint64_t byte3 = (data >> 24) & kByteMask;
    candidate.frame.address =
        static_cast<int32_t>(IsComplementPair(byte0, byte1) ? byte0 : byte0 | (byte1 << 8));
    if (IsComplementPair(byte2, byte3)) {
        candidate.frame.command = static_cast<int32_t>(byte2);
    } else if (candidate.leaderMerged) {
        return MatchSettled;  // a merged leader needs the frame's own check
    }
    found->push_back(candidate);
    return MatchSettled;
}

MatchStatus MatchNec42Frames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    MatchStatus status = MatchSettled;
    FrameCandidate candidate;
    if (!ReadPulseCandidate(input, NecShape(kNec42Timing.bits), ProtocolNec42, &status, &candidate)) {
        return status;
    }
    const uint64_t data = candidate.frame.data;
    const uint64_t address = data & kNec42AddressMask;
    const uint64_t invertedAddress = (data >> kNec42AddressBits) & kNec42AddressMask;
    const uint64_t command = (data >> kNec42CommandShift) & kByteMask;
    const uint64_t invertedCommand = (data >> (kNec42CommandShift + 8)) & kByteMask;
    if ((address ^ invertedAddress) != kNec42AddressMask || !IsComplementPair(command, invertedCommand)) {
        return MatchSettled;
    }
    candidate.frame.address = static_cast<int32_t>(address);
    candidate.frame.command = static_cast<int32_t>(command);
    found->push_back(candidate);
    return MatchSettled;
}

// Also NEC42's and LG's: their repeat frames are NEC's.
MatchStatus MatchNecRepeat(const MatchInput& input, const DecodedFrame&, int32_t* length,
                           double* errorPercent) {
    return MatchRepeatInterval(input, kNecNominals[kNecRepeat], NecShape(kNecTiming.bits), length,
                               errorPercent);
}
