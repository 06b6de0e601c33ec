// Kaseikyo (Panasonic and others): T = 432 us, a leader of 8T + 4T, 48 bits
// LSB first (0: 2T, 1: 4T periods, T bursts), a closing burst.  The fields,
// first received first: the 16-bit vendor, 4 bits of vendor parity (the
// XOR of the vendor's nibbles), genre1 and genre2 (4 bits each), 10 data
// bits, a 2-bit id, and a checksum byte (the XOR of bytes 2 to 4).  Many
// vendors close the frame with a checksum of their own: such a frame is a
// Kaseikyo frame all the same, with checksumOk 0.
#include "analyze_match.h"

namespace {

enum KaseikyoKind { kKaseikyoLeader, kKaseikyoZero, kKaseikyoOne, kKaseikyoKindCount };

const double kKaseikyoNominals[kKaseikyoKindCount] = {
    Ticks(kKaseikyoTiming.leaderMicroseconds),
    Ticks(kKaseikyoTiming.zeroMicroseconds),
    Ticks(kKaseikyoTiming.oneMicroseconds),
};

const uint64_t kNibbleMask = 0xF;
const uint64_t kByteMask = 0xFF;
const uint64_t kVendorMask = 0xFFFF;
const int32_t kParityShift = 16;
const int32_t kGenre1Shift = 20;
const int32_t kGenre2Shift = 24;
const int32_t kDataShift = 28;
const uint64_t kDataMask = 0x3FF;
const int32_t kIdShift = 38;
const uint64_t kIdMask = 0x3;
const int32_t kGenreBits = 4;

const IntervalLookup& KaseikyoLookup() {
    static const IntervalLookup lookup = MakeIntervalLookup(kKaseikyoNominals, kKaseikyoKindCount);
    return lookup;
}

uint64_t ByteOf(uint64_t data, int32_t index) { return (data >> (8 * index)) & kByteMask; }

// Sets the fields; true when the vendor parity holds.  Address and command
// are given where the checksum holds as well.
bool ReadKaseikyoFields(DecodedFrame* frame) {
    const uint64_t data = frame->data;
    const uint64_t vendor = data & kVendorMask;
    const uint64_t parity = (vendor ^ (vendor >> 4) ^ (vendor >> 8) ^ (vendor >> 12)) & kNibbleMask;
    const bool parityOk = ((data >> kParityShift) & kNibbleMask) == parity;
    const bool checksumOk = (ByteOf(data, 2) ^ ByteOf(data, 3) ^ ByteOf(data, 4)) == ByteOf(data, 5);
    frame->vendor = static_cast<int32_t>(vendor);
    frame->id = static_cast<int32_t>((data >> kIdShift) & kIdMask);
    frame->checksumOk = checksumOk ? 1 : 0;
    if (parityOk && checksumOk) {
        const uint64_t genre1 = (data >> kGenre1Shift) & kNibbleMask;
        const uint64_t genre2 = (data >> kGenre2Shift) & kNibbleMask;
        frame->address = static_cast<int32_t>((genre1 << kGenreBits) | genre2);
        frame->command = static_cast<int32_t>((data >> kDataShift) & kDataMask);
    }
    return parityOk;
}

}  // namespace

MatchStatus MatchKaseikyoFrames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    const PulseFrameShape shape = {&KaseikyoLookup(), kKaseikyoNominals, 1u << kKaseikyoLeader, kKaseikyoZero,
                                   kKaseikyoOne, kKaseikyoTiming.bits, false};
    MatchStatus status = MatchSettled;
    FrameCandidate candidate;
    if (!ReadPulseCandidate(input, shape, ProtocolKaseikyo, &status, &candidate)) {
        return status;
    }
    // A merged leader needs the frame's own check: the vendor parity.
    if (!ReadKaseikyoFields(&candidate.frame) && candidate.leaderMerged) {
        return MatchSettled;
    }
    found->push_back(candidate);
    return MatchSettled;
}
