/*
 * Checks the bursts and send events that a parsed script produces against what each item should
 * make. CheckSimTimeline first builds the bursts item by item through AppendItemBursts, checking
 * that each item's bursts lie within its span and that us: and file: items place theirs exactly,
 * then requires BuildTimeline to give the same result. The checked bursts then go through
 * AppendEvents without jitter, both all at once and item by item through one shared cursor, and
 * the two must agree. When a jitter percent is set, a pass seeded from the options checks that
 * each measured interval stays within its spread.
 */
#include "targets/sim_timeline_checks.h"

#include <random>

#include "support/fuzz_input.h"

namespace {

constexpr int64_t kPercent = 100;

// us: and file: put their bursts exactly: one at the start (unless the
// burst before is at that time already), one after each interval.
void CheckListBursts(const SimItem& item, int64_t start, const std::vector<Burst>& before,
                     const std::vector<Burst>& added)
{
    std::vector<Burst> expected;
    // A us: item skips its opening burst when the previous burst already sits at its start: after
    // a burst at 1000, us:500 starting at 1000 adds only the burst at 1500.
    const bool startShared = !before.empty() && before.back().startMicroseconds == start &&
                             item.kind == SimMicrosItem;
    int64_t at = start;
    if (item.kind == SimMicrosItem) {
        if (!startShared) expected.push_back(Burst{at, kMeasuredBurst});
        for (int64_t interval : item.intervalsMicroseconds) {
            at += interval;
            expected.push_back(Burst{at, kMeasuredBurst});
        }
    } else {
        // A file: item with no bytes adds no burst at all, not even an opening one.
        if (!item.recordedBytes.empty()) {
            const bool shared = !before.empty() && before.back().startMicroseconds == start;
            if (!shared) expected.push_back(Burst{at, kMeasuredBurst});
        }
        for (uint8_t byte : item.recordedBytes) {
            // Each recorded byte is an interval in ticks, and the burst keeps the byte itself. For
            // {5, 0} the bursts fall at 5 ticks and again at 5 ticks, so a 0 shares the time of
            // the burst before.
            at += byte * kTickMicroseconds;
            expected.push_back(Burst{at, byte});
        }
    }
    FuzzCheck(added.size() == expected.size(), "us:/file: burst count");
    // Bounded by both sizes so that a count mismatch, already reported above, cannot index past
    // either vector.
    for (size_t i = 0; i < added.size() && i < expected.size(); ++i) {
        FuzzCheck(added[i].startMicroseconds == expected[i].startMicroseconds &&
                      added[i].recordedByte == expected[i].recordedByte,
                  "us:/file: burst");
    }
}

std::vector<Burst> CheckedTimeline(const std::vector<SimItem>& items, int64_t* end)
{
    std::vector<Burst> bursts;
    int64_t start = 0;
    for (const SimItem& item : items) {
        // A copy of the bursts before this item, so that the added slice can be cut off and the
        // last earlier burst can be compared with the item's start.
        const std::vector<Burst> before = bursts;
        int64_t itemEnd = 0;
        AppendItemBursts(item, start, &bursts, &itemEnd);
        FuzzCheck(itemEnd >= start, "an item ends before it starts");
        const std::vector<Burst> added(bursts.begin() + static_cast<std::ptrdiff_t>(before.size()),
                                       bursts.end());
        for (const Burst& burst : added) {
            FuzzCheck(burst.startMicroseconds >= start && burst.startMicroseconds <= itemEnd,
                      "a burst outside its item");
            FuzzCheck(burst.recordedByte >= kMeasuredBurst && burst.recordedByte <= 255,
                      "recorded byte");
        }
        if (item.kind == SimMicrosItem || item.kind == SimFileItem) {
            CheckListBursts(item, start, before, added);
        }
        // Each item starts where the one before it ended, pauses included.
        start = itemEnd;
    }
    for (size_t i = 1; i < bursts.size(); ++i) {
        const int64_t step = bursts[i].startMicroseconds - bursts[i - 1].startMicroseconds;
        // Equal times are allowed only for a recorded byte (a recorded 0), never for two measured
        // bursts.
        FuzzCheck(step > 0 || (step == 0 && bursts[i].recordedByte != kMeasuredBurst),
                  "bursts out of time order");
    }
    *end = start;
    return bursts;
}

uint8_t RoundedTicksByte(int64_t interval)
{
    // Rounds to the nearest tick, with halves rounding up: an interval of 1.5 ticks gives 2. The
    // count then wraps modulo kCounterSpan, as the receiver's counter does.
    const int64_t ticks = (interval + kTickMicroseconds / 2) / kTickMicroseconds;
    return static_cast<uint8_t>(ticks % kCounterSpan);
}

void CheckEventsWithoutJitter(const std::vector<SimItem>& items, const std::vector<Burst>& bursts)
{
    std::vector<SendEvent> events;
    EventCursor cursor;
    // Without jitter the random generator is never used: none is given.
    AppendEvents(bursts, 0, nullptr, &cursor, &events);
    // The first burst has no interval before it, so a nonempty timeline yields one event fewer
    // than it has bursts.
    FuzzCheck(events.size() + (bursts.empty() ? 0 : 1) == bursts.size(), "one event per interval");
    for (size_t i = 0; i < events.size(); ++i) {
        const Burst& burst = bursts[i + 1];
        const int64_t interval = burst.startMicroseconds - bursts[i].startMicroseconds;
        const uint8_t expected = burst.recordedByte == kMeasuredBurst
                                     ? RoundedTicksByte(interval)
                                     : static_cast<uint8_t>(burst.recordedByte);
        FuzzCheck(events[i].value == expected, "event byte");
        FuzzCheck(events[i].sendMicroseconds == burst.startMicroseconds, "event time");
    }

    // Item by item through one cursor, as a looped script carries it.
    std::vector<SendEvent> byItem;
    EventCursor itemCursor;
    int64_t start = 0;
    for (const SimItem& item : items) {
        std::vector<Burst> itemBursts;
        // start is both the input and the output, so each item begins at the end of the previous
        // one.
        AppendItemBursts(item, start, &itemBursts, &start);
        AppendEvents(itemBursts, 0, nullptr, &itemCursor, &byItem);
    }
    FuzzCheck(byItem.size() == events.size(), "events item by item: count");
    for (size_t i = 0; i < byItem.size() && i < events.size(); ++i) {
        FuzzCheck(byItem[i].value == events[i].value &&
                      byItem[i].sendMicroseconds == events[i].sendMicroseconds,
                  "events item by item");
    }
}

void CheckEventsWithJitter(const std::vector<Burst>& bursts, const SimOptions& options)
{
    std::mt19937 random(options.seed);
    std::vector<SendEvent> events;
    EventCursor cursor;
    AppendEvents(bursts, options.jitterPercent, &random, &cursor, &events);
    FuzzCheck(events.size() + (bursts.empty() ? 0 : 1) == bursts.size(), "one event per interval");
    // Sent intervals are measured from the previous event's actual send time, so each event's
    // jitter is checked on its own rather than accumulated.
    int64_t previousSent = bursts.empty() ? 0 : bursts[0].startMicroseconds;
    for (size_t i = 0; i < events.size(); ++i) {
        const Burst& burst = bursts[i + 1];
        const int64_t nominal = burst.startMicroseconds - bursts[i].startMicroseconds;
        const int64_t sent = events[i].sendMicroseconds - previousSent;
        previousSent = events[i].sendMicroseconds;
        if (burst.recordedByte != kMeasuredBurst) {
            FuzzCheck(sent == nominal && events[i].value == burst.recordedByte,
                      "a recorded byte varied");
            continue;
        }
        // The spread truncates toward zero. For example, a nominal interval of 1000 at 10% allows
        // anything from 900 to 1100.
        const int64_t spread = nominal * options.jitterPercent / kPercent;
        FuzzCheck(sent >= nominal - spread && sent <= nominal + spread, "jitter beyond PCT");
        FuzzCheck(events[i].value == RoundedTicksByte(sent), "byte of a varied interval");
    }
}

}  // namespace

void CheckSimTimeline(const std::vector<SimItem>& items, const SimOptions& options)
{
    int64_t end = 0;
    const std::vector<Burst> bursts = CheckedTimeline(items, &end);
    // The whole-script build, starting at 0, must match the item-by-item build in its end time and
    // in every burst.
    const Timeline timeline = BuildTimeline(items, 0);
    FuzzCheck(timeline.endMicroseconds == end && timeline.bursts.size() == bursts.size(),
              "BuildTimeline against the items one by one");
    for (size_t i = 0; i < bursts.size(); ++i) {
        FuzzCheck(timeline.bursts[i].startMicroseconds == bursts[i].startMicroseconds &&
                      timeline.bursts[i].recordedByte == bursts[i].recordedByte,
                  "BuildTimeline burst");
    }
    CheckEventsWithoutJitter(items, bursts);
    if (options.jitterPercent > 0) CheckEventsWithJitter(bursts, options);
}
