// What an unclaimed run looks like: a guess for the closing hint, from the
// values alone.
//
// Pulse distance: one long interval (the leader), then a series of bit
// intervals of two lengths, the longer between 1.3 and 3 times the shorter.
// Bi-phase: every interval a multiple 2, 3 or 4 of one half-bit time, with
// 3 among them (a series of only 2 and 4 is a pulse-distance series too).
#include <cmath>
#include <vector>

#include "analyze_match.h"

namespace {

constexpr size_t kFewestIntervals = 8;
constexpr double kFit = 0.25;                // a value fits a period within this fraction
constexpr double kLongestShortRatio = 1.3;   // a long bit period: at least this times the short
constexpr double kLongestLongRatio = 3.0;    // and at most this
constexpr double kLeaderOverLong = 1.5;      // a leader: at least this times the long period
constexpr int32_t kLeaderSearch = 4;         // the leader is looked for among the first values
constexpr double kSmallestPeriod = 4.0;      // ticks: a shorter value is a wrapped pause
constexpr double kBiPhaseShare = 0.9;        // share of values that must fit the half-bit grid
const int32_t kHalfBitMultiples[] = {2, 3, 4};

bool Fits(double value, double period) { return std::fabs(value - period) <= kFit * period; }

// The shortest value from each `first` on that may be a bit period (0 for
// none), for the few starts the leader search tries: one pass over the
// run, not one per start.
struct ShortestValues {
    double from[kLeaderSearch + 1];
};

ShortestValues FindShortestValues(const std::vector<uint8_t>& bytes) {
    ShortestValues shortest = {};
    double smallest = 0;
    const auto take = [&smallest](uint8_t value) {
        if (value >= kSmallestPeriod && (smallest == 0 || value < smallest)) smallest = value;
    };
    for (size_t i = kLeaderSearch + 1; i < bytes.size(); ++i) take(bytes[i]);
    for (size_t first = kLeaderSearch + 1; first-- > 0;) {
        if (first < bytes.size()) take(bytes[first]);
        shortest.from[first] = smallest;
    }
    return shortest;
}

// The bit intervals from `first` on, as a series of two periods whose
// shorter one is `shortPeriod` (the shortest value there): how many fit in
// a row (which tells the shape).  *longPeriod: the longer period, 0 when
// only one was seen.  *wholeBits: how many fit over the whole run, past
// gaps and later leaders (the length that the hint gives); counted only
// where the row makes a pulse-distance series (kFewestIntervals - 1 bits
// or more, two periods), else 0.
int32_t CountPulseBits(const std::vector<uint8_t>& bytes, size_t first, double shortPeriod,
                       double* longPeriod, int32_t* wholeBits) {
    *longPeriod = 0;
    *wholeBits = 0;
    if (shortPeriod == 0) {
        return 0;
    }
    // The row: every value a bit.  The longer period is the first value in
    // it that fits it; once the row ends, it stays as it is.
    int32_t count = 0;
    size_t i = first;
    for (; i < bytes.size(); ++i) {
        const double value = bytes[i];
        if (*longPeriod == 0 && !Fits(value, shortPeriod) && value >= kLongestShortRatio * shortPeriod &&
            value <= kLongestLongRatio * shortPeriod) {
            *longPeriod = value;
        }
        if (!Fits(value, shortPeriod) && !(*longPeriod != 0 && Fits(value, *longPeriod))) break;
        ++count;
    }
    if (count < static_cast<int32_t>(kFewestIntervals) - 1 || *longPeriod == 0) {
        return count;  // no series: the whole run is not counted
    }
    *wholeBits = count;
    for (; i < bytes.size(); ++i) {
        const double value = bytes[i];
        if (Fits(value, shortPeriod) || Fits(value, *longPeriod)) ++*wholeBits;
    }
    return count;
}

bool ClassifyPulseDistance(const std::vector<uint8_t>& bytes, bool withLeader, UnknownHint* hint) {
    const int32_t leaderSearch = withLeader ? kLeaderSearch : 1;
    const ShortestValues shortest = FindShortestValues(bytes);
    for (int32_t leader = 0; leader < leaderSearch && static_cast<size_t>(leader) < bytes.size(); ++leader) {
        const size_t first = withLeader ? static_cast<size_t>(leader) + 1 : 0;
        double longPeriod = 0;
        int32_t wholeBits = 0;
        const int32_t bits = CountPulseBits(bytes, first, shortest.from[first], &longPeriod, &wholeBits);
        if (bits < static_cast<int32_t>(kFewestIntervals) - 1 || longPeriod == 0) {
            continue;
        }
        if (withLeader && bytes[static_cast<size_t>(leader)] < kLeaderOverLong * longPeriod) {
            continue;
        }
        hint->shape = UnknownPulseDistance;
        hint->bits = wholeBits;
        hint->leaderMicroseconds =
            withLeader ? static_cast<int32_t>(bytes[static_cast<size_t>(leader)] * kTickMicroseconds) : 0;
        return true;
    }
    return false;
}

bool ClassifyBiPhase(const std::vector<uint8_t>& bytes, UnknownHint* hint) {
    double smallest = 0;
    for (uint8_t value : bytes) {
        if (value >= kSmallestPeriod && (smallest == 0 || value < smallest)) {
            smallest = value;
        }
    }
    if (smallest == 0) {
        return false;
    }
    const double halfBit = smallest / kHalfBitMultiples[0];
    double sum = 0;
    size_t fitting = 0;
    bool sawThree = false;
    for (uint8_t value : bytes) {
        for (int32_t multiple : kHalfBitMultiples) {
            if (Fits(value, multiple * halfBit)) {
                sum += value / static_cast<double>(multiple);
                ++fitting;
                sawThree = sawThree || multiple == 3;
                break;
            }
        }
    }
    if (!sawThree || fitting < kFewestIntervals || fitting < kBiPhaseShare * bytes.size()) {
        return false;
    }
    hint->shape = UnknownBiPhase;
    hint->halfBitMicroseconds = static_cast<int32_t>(std::lround(sum / fitting * kTickMicroseconds));
    return true;
}

}  // namespace

UnknownHint ClassifyUnknownRun(const UnknownRun& run) {
    UnknownHint hint;
    if (run.bytes.size() < kFewestIntervals) {
        hint.shape = UnknownTooShort;
        return hint;
    }
    if (ClassifyPulseDistance(run.bytes, true, &hint) || ClassifyBiPhase(run.bytes, &hint) ||
        ClassifyPulseDistance(run.bytes, false, &hint)) {
        return hint;
    }
    hint.shape = UnknownUnclassified;
    return hint;
}
