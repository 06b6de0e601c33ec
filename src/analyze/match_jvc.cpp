// JVC: an 8.4 ms + 4.2 ms leader, 16 bits LSB first (address, command), a
// closing burst; a held button sends the 16 bits and closing burst again
// without the leader every 55 ms.  The leader lies within NEC's and LG's:
// the bit count and the pause after the bits tell them apart.  The pause
// before a repeat often wraps to a bit's value: a frame followed by bits
// is a JVC frame only where those bits are its repeat.
#include "analyze_match.h"

namespace {

enum JvcKind { kJvcLeader, kJvcZero, kJvcOne, kJvcKindCount };

const double kJvcNominals[kJvcKindCount] = {
    Ticks(kJvcTiming.leaderMicroseconds),
    Ticks(kJvcTiming.zeroMicroseconds),
    Ticks(kJvcTiming.oneMicroseconds),
};

const uint64_t kByteMask = 0xFF;
const uint32_t kJvcBitKinds = (1u << kJvcZero) | (1u << kJvcOne);

const IntervalLookup& JvcLookup() {
    static const IntervalLookup lookup = MakeIntervalLookup(kJvcNominals, kJvcKindCount);
    return lookup;
}

PulseFrameShape JvcShape(bool leader) {
    return PulseFrameShape{&JvcLookup(), kJvcNominals, leader ? 1u << kJvcLeader : 0u, kJvcZero, kJvcOne,
                           kJvcTiming.bits, false};
}

// The 16 bits of `data` from bytes[offset] on.  *status: whether it waits
// for more bytes.
bool ReadsBits(const MatchInput& input, int32_t offset, uint64_t data, MatchStatus* status,
               double* errorPercent) {
    uint64_t bits = 0;
    int32_t readBits = 0;
    const int32_t read = ReadPulseFrame(input, offset, JvcShape(false), &bits, errorPercent, &readBits);
    *status = read == PulseReadShort ? OutOfBytes(input) : MatchSettled;
    return read == PulseReadOk && bits == data;
}

// Whether the bits of `data` that end at bytes[end] end a frame or repeat:
// a pause follows, or a pause that looks like a bit and the repeat.
bool EndsAt(const MatchInput& input, int32_t end, uint64_t data, MatchStatus* status) {
    bool ends = true;
    *status = CheckFrameEnd(input, end, JvcLookup(), kJvcBitKinds, &ends);
    if (*status == MatchSettled && !ends) {
        double error = 0;
        ends = ReadsBits(input, end + 1, data, status, &error);
    }
    return *status == MatchSettled && ends;
}

}  // namespace

MatchStatus MatchJvcFrames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    const PulseFrameShape shape = JvcShape(true);
    uint64_t data = 0;
    double error = 0;
    int32_t readBits = 0;
    const int32_t read = ReadPulseFrame(input, 0, shape, &data, &error, &readBits);
    if (read != PulseReadOk) {
        return read == PulseReadShort ? OutOfBytes(input) : MatchSettled;
    }
    const int32_t length = 1 + kJvcTiming.bits;
    MatchStatus status = MatchSettled;
    const bool ends = EndsAt(input, length, data, &status);
    if (status == MatchNeedsMore) {
        return status;
    }
    FrameCandidate candidate = MakeCandidate(input, ProtocolJvc, length, kJvcTiming.bits, data, error);
    candidate.trainGoesOn = !ends;
    candidate.frame.address = static_cast<int32_t>(data & kByteMask);
    candidate.frame.command = static_cast<int32_t>((data >> 8) & kByteMask);
    found->push_back(candidate);
    return MatchSettled;
}

// A repeat is the same 16 bits without the leader, a pause after them.
MatchStatus MatchJvcRepeat(const MatchInput& input, const DecodedFrame& frame, int32_t* length,
                           double* errorPercent) {
    *length = 0;
    MatchStatus status = MatchSettled;
    double error = 0;
    if (ReadsBits(input, 0, frame.data, &status, &error) && EndsAt(input, kJvcTiming.bits, frame.data, &status)) {
        *length = kJvcTiming.bits;
        *errorPercent = error;
    }
    return status;
}
