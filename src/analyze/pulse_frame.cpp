// What every matcher shares: the windows around the nominal intervals and
// the reading of pulse-distance bits.
#include <algorithm>
#include <cmath>
#include <vector>

#include "analyze_match.h"

namespace {

// A measured interval fits a nominal one within this fraction of it.
constexpr double kWindowFraction = 0.25;
// The receiver's counter holds no more.
constexpr int32_t kLargestByte = 255;
// A leader split by a glitch: the smaller piece is under this share of the
// sum, which lies within this fraction of the nominal leader.
constexpr double kGlitchShare = 0.3;
// With a nominal leader of 100 ticks, the sums from 90 to 110 pass as a merged leader.
constexpr double kMergedLeaderFraction = 0.1;
// The leaders of the frames that carry a check of their own, which a leader
// split by a glitch needs (NEC's and NEC42's, LG's two, Samsung32's,
// Kaseikyo's, RCA's).
const int64_t kSplitLeaders[] = {
    kNecTiming.leaderMicroseconds,      kLgShortLeaderMicroseconds,      kSamsungTiming.leaderMicroseconds,
    kKaseikyoTiming.leaderMicroseconds, kRcaTiming.leaderMicroseconds,
};
// The gap between two sections of a message: 2 to 4 ms, in ticks.
constexpr uint8_t kSectionGapShortest = 31;
// Only CheckFrameEndOrGap uses this range, and only for the first value after a frame when
// gapGoesOn is set.
constexpr uint8_t kSectionGapLongest = 63;

}  // namespace

// Gives each of the 256 byte values the kind whose window holds it, plus its error as a percent of
// that kind's nominal value. With nominals 10 and 30, byte 12 lies in 7.5..12.5 and gets kind 0 at
// 20 %. Byte 24 lies in 22.5..37.5 and gets kind 1 at 20 %. A byte outside every window gets
// kNoKind and 0 %.
IntervalLookup MakeIntervalLookup(const double* nominalTicks, int32_t count) {
    IntervalLookup built;
    IntervalLookup* lookup = &built;
    for (int32_t value = 0; value < 256; ++value) {
        int32_t best = kNoKind;
        double bestDistance = 0;
        for (int32_t kind = 0; kind < count; ++kind) {
            const double nominal = nominalTicks[kind];
            const double low = nominal * (1.0 - kWindowFraction);
            // Caps the upper edge at 255, the largest value the counter can hold.
            const double high = std::fmin(nominal * (1.0 + kWindowFraction), kLargestByte);
            const double distance = std::fabs(value - nominal);
            if (value < low || value > high) {
                continue;
            }
            // Where windows overlap, the nearest nominal value decides.
            if (best == kNoKind || distance < bestDistance) {
                best = kind;
                bestDistance = distance;
            }
        }
        lookup->kind[value] = static_cast<int8_t>(best);
        lookup->errorPercent[value] =
            best == kNoKind ? 0.0f : static_cast<float>(bestDistance / nominalTicks[best] * 100.0);
    }
    return built;
}

// Reads an optional leader and then shape.bitCount bits, starting at offset. It returns
// PulseReadShort when the bytes run out and PulseReadFailed at a value of any other kind. The
// error becomes the maximum of the incoming *errorPercent and every value read, so callers must
// set it first. After a stop, *data and *readBits hold the bits read up to that point.
int32_t ReadPulseFrame(const MatchInput& input, int32_t offset, const PulseFrameShape& shape,
                       uint64_t* data, double* errorPercent, int32_t* readBits) {
    const IntervalLookup& lookup = *shape.lookup;
    *data = 0;
    *readBits = 0;
    int32_t position = offset;
    // leaderKinds is a bitmask of the kinds accepted as a leader. Zero means the frame has no
    // leader value.
    if (shape.leaderKinds != 0) {
        if (position >= input.count) {
            return PulseReadShort;
        }
        const int32_t kind = lookup.kind[input.bytes[position]];
        // The kNoKind check comes first, so the shift is never done with that kind.
        if (kind == kNoKind || (shape.leaderKinds & (1u << kind)) == 0) {
            return PulseReadFailed;
        }
        *errorPercent = std::fmax(*errorPercent, lookup.errorPercent[input.bytes[position]]);
        ++position;
    }
    // Kept in locals and stored once: every matcher reads its bits here.
    uint64_t bits = 0;
    double error = *errorPercent;
    int32_t read = 0;
    int32_t result = PulseReadOk;
    for (int32_t bit = 0; bit < shape.bitCount; ++bit, ++position) {
        if (position >= input.count) {
            result = PulseReadShort;
            break;
        }
        const uint8_t value = input.bytes[position];
        const int32_t kind = lookup.kind[value];
        if (kind != shape.zeroKind && kind != shape.oneKind) {
            result = PulseReadFailed;
            break;
        }
        const uint64_t one = kind == shape.oneKind ? 1u : 0u;
        // With msbFirst, each bit shifts in at the bottom, so the first bit read ends up highest.
        // Otherwise bit i lands at position i. The bits 1,1,0 give 6 with msbFirst and 3 without.
        bits = shape.msbFirst ? (bits << 1) | one : bits | (one << bit);
        if (lookup.errorPercent[value] > error) {
            error = lookup.errorPercent[value];
        }
        read = bit + 1;
    }
    *data = bits;
    *errorPercent = error;
    *readBits = read;
    return result;
}

// The frame spans input.start to input.start + length. leaderMerged and trainGoesOn start cleared,
// and callers set them afterwards.
FrameCandidate MakeCandidate(const MatchInput& input, int32_t protocol, int32_t length,
                             int32_t bits, uint64_t data, double errorPercent) {
    FrameCandidate candidate;
    candidate.length = length;
    candidate.frame.start = input.start;
    candidate.frame.end = input.start + length;
    candidate.frame.protocol = protocol;
    candidate.frame.bits = bits;
    candidate.frame.data = data;
    candidate.frame.errorPercent = errorPercent;
    candidate.leaderMerged = false;
    candidate.trainGoesOn = false;
    return candidate;
}

MatchStatus CheckFrameEnd(const MatchInput& input, int32_t end, const IntervalLookup& lookup,
                          uint32_t bitKinds, bool* ends) {
    return CheckFrameEndOrGap(input, end, lookup, bitKinds, false, ends);
}

// The frame ends unless the two values at end and end + 1 both go on as bits. With gapGoesOn set,
// the first of the two may instead be a section gap. A gap of 40 followed by a bit therefore gives
// *ends false.
MatchStatus CheckFrameEndOrGap(const MatchInput& input, int32_t end, const IntervalLookup& lookup,
                               uint32_t bitKinds, bool gapGoesOn, bool* ends) {
    *ends = true;
    for (int32_t index = end; index < end + 2; ++index) {
        // Fewer than two values remain, so nothing can be decided yet. OutOfBytes chooses the
        // status, and *ends stays true.
        if (index >= input.count) {
            return OutOfBytes(input);
        }
        const uint8_t value = input.bytes[index];
        const int32_t kind = lookup.kind[value];
        const bool bit = kind != kNoKind && (bitKinds & (1u << kind)) != 0;
        const bool sectionGap =
            gapGoesOn && index == end && value >= kSectionGapShortest && value <= kSectionGapLongest;
        if (!bit && !sectionGap) {
            return MatchSettled;
        }
    }
    *ends = false;
    return MatchSettled;
}

// Rejects the pieces when the smaller one is 30 % of the sum or more. Otherwise it accepts the
// first leader kind whose nominal lies within 10 % of the sum and is nearer the sum than the
// larger piece alone. Pieces 80 and 8 against a nominal of 90: 8 < 26.4, the sum 88 is 2 away, and
// 80 is 10 away, so the pair is accepted at 2.2 %.
bool FindMergedLeader(const uint8_t pieces[2], const PulseFrameShape& shape, double* errorPercent) {
    const double sum = static_cast<double>(pieces[0]) + pieces[1];
    const double larger = std::fmax(pieces[0], pieces[1]);
    if (shape.leaderKinds == 0 || sum - larger >= kGlitchShare * sum) {
        return false;
    }
    // The loop stops as soon as no higher bit remains in the mask.
    for (int32_t kind = 0; (shape.leaderKinds >> kind) != 0; ++kind) {
        if ((shape.leaderKinds & (1u << kind)) == 0) {
            continue;
        }
        const double nominal = shape.nominalTicks[kind];
        const double distance = std::fabs(sum - nominal);
        if (distance <= kMergedLeaderFraction * nominal && distance < std::fabs(larger - nominal)) {
            *errorPercent = distance / nominal * 100.0;
            return true;
        }
    }
    return false;
}

// Checks the two bytes against the known split leaders, without any frame shape. The table is
// built once, on the first call.
bool MayBeSplitLeader(uint8_t first, uint8_t second) {
    // The sums near a leader that may come split.
    static const std::vector<bool> nearLeader = [] {
        std::vector<bool> built(kLargestByte + 1, false);
        for (int64_t microseconds : kSplitLeaders) {
            const double nominal = Ticks(static_cast<double>(microseconds));
            for (int32_t sum = 0; sum <= kLargestByte; ++sum) {
                if (std::fabs(sum - nominal) <= kMergedLeaderFraction * nominal) {
                    built[static_cast<size_t>(sum)] = true;
                }
            }
        }
        return built;
    }();
    // The sum is an int32_t, so two large bytes cannot wrap; any sum over 255 is rejected.
    const int32_t sum = first + second;
    return sum <= kLargestByte && std::min(first, second) < kGlitchShare * sum &&
           nearLeader[static_cast<size_t>(sum)];
}

// A merged leader is checked against input.pieces, and the bits are then read from offset 1. In
// both cases length counts the leader as one value. When no frame is read, the function returns
// false and *status says whether more bytes are needed.
bool ReadPulseCandidate(const MatchInput& input, const PulseFrameShape& shape, int32_t protocol,
                        MatchStatus* status, FrameCandidate* candidate) {
    const uint32_t bitKinds = (1u << shape.zeroKind) | (1u << shape.oneKind);
    uint64_t data = 0;
    double error = 0;
    int32_t readBits = 0;
    *status = MatchSettled;
    if (input.leaderMerged && !FindMergedLeader(input.pieces, shape, &error)) {
        return false;
    }
    PulseFrameShape read = shape;
    if (input.leaderMerged) {
        read.leaderKinds = 0;  // the merged leader is checked: the bits follow it
    }
    const int32_t leaderValues = shape.leaderKinds != 0 ? 1 : 0;
    const int32_t result = ReadPulseFrame(input, input.leaderMerged ? 1 : 0, read, &data, &error, &readBits);
    if (result != PulseReadOk) {
        *status = result == PulseReadShort ? OutOfBytes(input) : MatchSettled;
        return false;
    }
    const int32_t length = leaderValues + shape.bitCount;
    bool ends = true;
    *status = CheckFrameEndOrGap(input, length, *shape.lookup, bitKinds, true, &ends);
    // A frame whose end is still undecided is not offered yet.
    if (*status == MatchNeedsMore) {
        return false;
    }
    *candidate = MakeCandidate(input, protocol, length, shape.bitCount, data, error);
    candidate->leaderMerged = input.leaderMerged;
    candidate->trainGoesOn = !ends;
    return true;
}

// The window is ±25 % with no 255 cap. Nominal 40 accepts 30..50, and 45 fits at 12.5 %. On a
// miss, *errorPercent is left unchanged.
bool FitsNominal(uint8_t value, double nominalTicks, double* errorPercent) {
    const double distance = std::fabs(value - nominalTicks);
    if (distance > kWindowFraction * nominalTicks) {
        return false;
    }
    *errorPercent = distance / nominalTicks * 100.0;
    return true;
}

// A repeat is a single value that fits the nominal and is followed by a frame end. *length stays 0
// when there is no repeat.
MatchStatus MatchRepeatInterval(const MatchInput& input, double nominalTicks, const PulseFrameShape& shape,
                                int32_t* length, double* errorPercent) {
    *length = 0;
    if (input.count < 1) {
        return OutOfBytes(input);
    }
    double error = 0;
    if (!FitsNominal(input.bytes[0], nominalTicks, &error)) {
        return MatchSettled;
    }
    bool ends = true;
    const uint32_t bitKinds = (1u << shape.zeroKind) | (1u << shape.oneKind);
    if (CheckFrameEnd(input, 1, *shape.lookup, bitKinds, &ends) == MatchNeedsMore) {
        return MatchNeedsMore;
    }
    // If bits follow the value, the train goes on, so the value is not taken as a repeat.
    if (ends) {
        *length = 1;
        *errorPercent = error;
    }
    return MatchSettled;
}
