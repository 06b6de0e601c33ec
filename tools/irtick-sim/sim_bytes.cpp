// Byte encoding: the receiver's byte for each burst-to-burst interval, sent
// when the interval ends, with the intervals varied by --jitter.

#include "sim_bursts.h"

namespace {

constexpr int32_t kPercent = 100;

// An interval varied at random within +-percent of its length.
int64_t JitteredInterval(int64_t interval, int32_t percent, std::mt19937* random) {
    // Integer division keeps the spread whole: a 560 us interval at 10 percent gives spread 56 and
    // a result from 504 to 616 us. When the spread comes out 0 (percent 0, or an interval too
    // short for the percent to reach 1 us), the interval is returned as it is and no random number
    // is drawn.
    int64_t spread = interval * percent / kPercent;
    if (spread <= 0) {
        return interval;
    }
    std::uniform_int_distribution<int64_t> offset(-spread, spread);
    return interval + offset(*random);
}

}  // namespace

uint8_t IntervalByte(int64_t intervalMicroseconds) {
    // Adding half a tick before dividing rounds to the nearest tick; kCounterMask then keeps only
    // the counter's bits, so an interval longer than the counter's range wraps around.
    int64_t ticks = (intervalMicroseconds + kTickMicroseconds / 2) / kTickMicroseconds;
    return static_cast<uint8_t>(ticks & kCounterMask);
}

void AppendEvents(const std::vector<Burst>& bursts, int32_t jitterPercent, std::mt19937* random,
                  EventCursor* cursor, std::vector<SendEvent>* events) {
    for (const Burst& burst : bursts) {
        if (!cursor->hasPreviousBurst) {
            // The first burst of the run ends no interval.
            cursor->hasPreviousBurst = true;
            cursor->previousNominalMicroseconds = burst.startMicroseconds;
            cursor->previousSentMicroseconds = burst.startMicroseconds;
            continue;
        }
        // A burst at the same moment as the previous one ends no interval: it sends no byte and
        // leaves the cursor as it was.
        if (IsSameBurst(true, cursor->previousNominalMicroseconds, burst)) {
            continue;
        }
        // The interval is measured between nominal times, so the jitter of one interval does not
        // change the length of the next one. The sent time adds up the jittered intervals, so it
        // can drift away from the nominal time.
        int64_t interval = burst.startMicroseconds - cursor->previousNominalMicroseconds;
        uint8_t value = 0;
        if (burst.recordedByte == kMeasuredBurst) {
            interval = JitteredInterval(interval, jitterPercent, random);
            value = IntervalByte(interval);
        } else {
            value = static_cast<uint8_t>(burst.recordedByte);
        }
        cursor->previousNominalMicroseconds = burst.startMicroseconds;
        cursor->previousSentMicroseconds += interval;
        events->push_back(SendEvent{cursor->previousSentMicroseconds, value});
    }
}

// Moves a nominal time by the drift of the last burst sent, so that what follows keeps its
// distance from that burst. Before any burst there is no drift.
int64_t SentTimeOf(const EventCursor& cursor, int64_t nominalMicroseconds) {
    if (!cursor.hasPreviousBurst) {
        return nominalMicroseconds;
    }
    return nominalMicroseconds + cursor.previousSentMicroseconds -
           cursor.previousNominalMicroseconds;
}
