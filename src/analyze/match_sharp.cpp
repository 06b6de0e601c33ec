// Sharp and Denon's variant of it: no leader; 15 bits LSB first (5
// address, 8 command, 2 extension bits; 0: 1 ms, 1: 2 ms periods, short
// bursts) and a stop burst, then about 40 ms after the first frame's start
// the same frame with command and extension bits inverted.  Sharp's first
// frame has extension bits 1, 0 (bit 13 set), Denon's 0, 0.  Only the pair
// is a frame: the second frame's relation to the first is what tells it
// from any 15 short-long intervals.  The byte between the two frames is a
// pause.
#include "analyze_match.h"
#include "ir/sharp_frame.h"

namespace {

enum SharpKind { kSharpZero, kSharpOne, kSharpKindCount };

const double kSharpNominals[kSharpKindCount] = {
    Ticks(kSharpTiming.zeroMicroseconds),
    Ticks(kSharpTiming.oneMicroseconds),
};

// Denon's first frame has both extension bits 0.
const uint64_t kDenonFirstMarker = 0;
const uint32_t kSharpBitKinds = (1u << kSharpZero) | (1u << kSharpOne);

const IntervalLookup& SharpLookup() {
    static const IntervalLookup lookup = MakeIntervalLookup(kSharpNominals, kSharpKindCount);
    return lookup;
}

}  // namespace

MatchStatus MatchSharpFrames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    const int32_t bits = kSharpBits;
    const PulseFrameShape shape = {&SharpLookup(), kSharpNominals, 0, kSharpZero, kSharpOne, bits, false};
    // The first frame's last extension bit is 0 in both variants: it turns
    // most other positions away without reading the whole frame.
    if (input.count >= bits && SharpLookup().kind[input.bytes[kSharpCheckBit]] != kSharpZero) {
        return MatchSettled;
    }
    uint64_t first = 0;
    uint64_t second = 0;
    double error = 0;
    int32_t readBits = 0;
    int32_t read = ReadPulseFrame(input, 0, shape, &first, &error, &readBits);
    const uint64_t marker = first & kSharpMarkerMask;
    if (read == PulseReadOk && marker != kSharpFirstMarker && marker != kDenonFirstMarker) {
        return MatchSettled;
    }
    const int32_t secondOffset = bits + 1;
    if (read == PulseReadOk) {
        if (input.count <= secondOffset) {
            return OutOfBytes(input);
        }
        read = ReadPulseFrame(input, secondOffset, shape, &second, &error, &readBits);
    }
    if (read == PulseReadShort) {
        return OutOfBytes(input);
    }
    if (read == PulseReadFailed || second != (first ^ kSharpInvertedBits)) {
        return MatchSettled;
    }
    const int32_t length = secondOffset + bits;
    bool ends = true;
    if (CheckFrameEnd(input, length, SharpLookup(), kSharpBitKinds, &ends) == MatchNeedsMore) {
        return MatchNeedsMore;
    }
    const int32_t protocol = marker == kSharpFirstMarker ? ProtocolSharp : ProtocolDenon;
    FrameCandidate candidate = MakeCandidate(input, protocol, length, bits, first, error);
    candidate.trainGoesOn = !ends;
    candidate.frame.address = static_cast<int32_t>(first & kSharpAddressMask);
    candidate.frame.command = static_cast<int32_t>((first >> kSharpAddressBits) & kSharpCommandMask);
    found->push_back(candidate);
    return MatchSettled;
}
