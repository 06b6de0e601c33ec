// Long messages: unclaimed values read as bits of two periods (see
// message_reader.h for the rules).
//
// The values of a run are held until a value of kLongestBitTicks or more
// (a cut) lets the stretches before it be read, or the run ends; a run
// without cuts is read kMostHeldValues at a time.  Each value is looked at
// a fixed number of times, so reading is linear in the stream.
#include "message_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "ir/receiver.h"

namespace {

// A value within this fraction of a period is a bit of that period.
constexpr double kBitFit = 0.25;
// Values within this fraction of a period are counted as that period when
// the periods are measured and when a train is checked for a third period.
constexpr double kTightFit = 0.15;
// The longer period is at least this many times the shorter, and at most
// kMostPeriodRatio times (further apart, the shorter one is glitches).
constexpr double kLeastPeriodRatio = 1.3;
constexpr double kMostPeriodRatio = 4.0;
// A period shorter than this (256 us) is no bit period: such values are
// glitches or wrapped pauses.
constexpr int32_t kShortestPeriodTicks = 4;
// A stretch with at least kFewestStrays values of a third period, and more
// than kMostStrayShare of its values, is not two-level (see HasThirdPeriod).
constexpr int32_t kFewestStrays = 2;
constexpr double kMostStrayShare = 0.05;
// Close fit: kTightFit of a period, but at least this many ticks (a value
// is rounded to whole ticks).
constexpr double kLeastTightTicks = 1.5;
constexpr double kLeastBitShare = 0.9;
// Bi-phase: the longer period about 1.5 times the shorter.
constexpr double kBiPhaseRatioLow = 1.35;
constexpr double kBiPhaseRatioHigh = 1.65;
// A run is read once this many values are held and a cut lets it; without
// a cut at kMostHeldValues it is read as it is (a section may then be
// reported in two pieces).
constexpr size_t kBatchValues = 1024;
constexpr size_t kMostHeldValues = 4096;
// Sections of one message held at most before they are reported, and the
// values they may span.
constexpr size_t kMostHeldSections = 64;
constexpr size_t kMostHeldSpan = 4 * kMostHeldValues;

// A value that is no bit of any timing: kLongestBitTicks or more, or a
// byte that stands for an interval that wrapped the counter.
bool IsCut(uint8_t value) { return UnwrapIntervalByte(value) >= static_cast<unsigned>(kLongestBitTicks); }

enum ItemKind : int32_t { kItemZero, kItemOne, kItemOther, kItemGlitch, kItemCut };

bool IsBit(int32_t kind) { return kind == kItemZero || kind == kItemOne; }

bool FitsPeriod(double value, double period, double fit) {
    return period > 0 && std::fabs(value - period) <= fit * period;
}

// The bit that `ticks` is, with its deviation from that period; kItemOther
// where it fits neither, kItemGlitch where it is shorter than any bit.
int32_t ClassifyValue(double ticks, const BitPeriods& periods, double* deviation) {
    *deviation = 1.0;
    if (periods.zero <= 0) return kItemOther;
    if (ticks < (1.0 - kBitFit) * periods.zero) return kItemGlitch;
    const double zeroDeviation = std::fabs(ticks - periods.zero) / periods.zero;
    const double oneDeviation = std::fabs(ticks - periods.one) / periods.one;
    if (zeroDeviation <= oneDeviation && zeroDeviation <= kBitFit) {
        *deviation = zeroDeviation;
        return kItemZero;
    }
    if (oneDeviation <= kBitFit) {
        *deviation = oneDeviation;
        return kItemOne;
    }
    return kItemOther;
}

// The centre of the values around `centre` (within kTightFit, at least one
// tick either way), taken twice so that it settles on the cluster.
double RefineCentre(const int32_t* histogram, double centre) {
    for (int32_t pass = 0; pass < 2; ++pass) {
        const double reach = std::max(1.0, kTightFit * centre);
        const int32_t low = std::max(0, static_cast<int32_t>(std::ceil(centre - reach)));
        const int32_t high = std::min(kLongestBitTicks - 1, static_cast<int32_t>(centre + reach));
        double sum = 0;
        int64_t count = 0;
        for (int32_t value = low; value <= high; ++value) {
            sum += static_cast<double>(value) * histogram[value];
            count += histogram[value];
        }
        if (count == 0) break;
        centre = sum / static_cast<double>(count);
    }
    return centre;
}

// The most common period of the histogram's values: the tick value with the
// most values within kTightFit of it (on a tie the shorter), refined.
// `allowed` says which candidate periods may be taken.  0 where none has
// any value.
// The window of each candidate centre: kTightFit of it, at least one tick,
// within the values a bit may have.
struct CentreWindow {
    int32_t low;
    int32_t high;
};

struct CentreWindows {
    CentreWindow of[kLongestBitTicks];
};

constexpr CentreWindows MakeCentreWindows() {
    CentreWindows windows{};
    for (int32_t centre = 0; centre < kLongestBitTicks; ++centre) {
        const int32_t tight = static_cast<int32_t>(kTightFit * centre);
        const int32_t reach = tight > 1 ? tight : 1;
        windows.of[centre].low = centre - reach > 0 ? centre - reach : 0;
        windows.of[centre].high = centre + reach < kLongestBitTicks - 1 ? centre + reach : kLongestBitTicks - 1;
    }
    return windows;
}

constexpr CentreWindows kCentreWindows = MakeCentreWindows();

// Centres from `lowest` to `highest` only: a window further out holds no
// value.
template <typename Allowed>
double FindCommonPeriod(const int32_t* histogram, int32_t lowest, int32_t highest, Allowed allowed) {
    // below[v]: the values under v.
    int32_t below[kLongestBitTicks + 1];
    below[0] = 0;
    for (int32_t value = 0; value < kLongestBitTicks; ++value) below[value + 1] = below[value] + histogram[value];
    int32_t bestScore = 0;
    int32_t best = 0;
    for (int32_t centre = std::max(kShortestPeriodTicks, lowest); centre <= highest; ++centre) {
        const CentreWindow& window = kCentreWindows.of[centre];
        const int32_t score = below[window.high + 1] - below[window.low];
        if (score <= bestScore || !allowed(centre)) continue;
        bestScore = score;
        best = centre;
    }
    return bestScore == 0 ? 0 : RefineCentre(histogram, best);
}

// The one period measured (periods.one == 0) taken from the reference,
// where it fits one of the reference's periods.
BitPeriods CompleteFromReference(const BitPeriods& measured, const BitPeriods& reference) {
    if (measured.zero <= 0 || measured.one > 0) return measured;
    if (reference.one > 0 && (FitsPeriod(measured.zero, reference.zero, kBitFit) ||
                              FitsPeriod(measured.zero, reference.one, kBitFit))) {
        return reference;
    }
    return BitPeriods{};
}

// Measures with the one-period case kept apart: zero set and one 0 means a
// single period was seen.
BitPeriods MeasurePeriodsOrSingle(const uint8_t* values, size_t count) {
    // The widest window of a centre, in ticks: a centre further than this
    // from every value has none in its window.
    constexpr int32_t kWidestReach = static_cast<int32_t>(kTightFit * (kLongestBitTicks - 1)) + 1;
    int32_t histogram[kLongestBitTicks] = {};
    int32_t lowest = kLongestBitTicks;
    int32_t highest = -1;
    for (size_t index = 0; index < count; ++index) {
        const int32_t value = values[index];
        if (IsCut(values[index])) continue;
        ++histogram[value];
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
    }
    if (highest < 0) return BitPeriods{};
    const int32_t firstCentre = std::max(0, lowest - kWidestReach);
    const int32_t lastCentre = std::min(kLongestBitTicks - 1, highest + kWidestReach);
    const double first = FindCommonPeriod(histogram, firstCentre, lastCentre, [](int32_t) { return true; });
    if (first == 0) return BitPeriods{};
    // The second period is counted over the values that are no bit of the
    // first.
    int32_t rest[kLongestBitTicks] = {};
    for (int32_t value = lowest; value <= highest; ++value) {
        if (!FitsPeriod(value, first, kBitFit)) rest[value] = histogram[value];
    }
    const double second = FindCommonPeriod(rest, firstCentre, lastCentre, [first](int32_t centre) {
        const double ratio = centre > first ? centre / first : first / centre;
        return ratio >= kLeastPeriodRatio && ratio <= kMostPeriodRatio;
    });
    BitPeriods periods;
    if (second == 0) {
        periods.zero = first;
        return periods;
    }
    periods.zero = std::min(first, second);
    periods.one = std::max(first, second);
    return periods;
}

double Deviation(int32_t ticks, const BitPeriods& periods) {
    double deviation = 1.0;
    ClassifyValue(ticks, periods, &deviation);
    return deviation;
}

// The batch's values as items: each value classified by its stretch's
// periods, glitches merged with the neighbour that makes a bit with them.
void BuildItems(const std::vector<uint8_t>& values, size_t count, const std::vector<int32_t>& stretchOf,
                const std::vector<RunStretch>& stretches, std::vector<RunItem>* items) {
    items->clear();
    items->reserve(count);
    for (size_t index = 0; index < count; ++index) {
        const int32_t stretch = stretchOf[index];
        RunItem item{index, 1, values[index], kItemCut, stretch};
        if (stretch < 0) {
            item.ticks = static_cast<int32_t>(UnwrapIntervalByte(values[index]));
            items->push_back(item);
            continue;
        }
        const BitPeriods& periods = stretches[static_cast<size_t>(stretch)].periods;
        double deviation = 0;
        item.kind = ClassifyValue(item.ticks, periods, &deviation);
        if (item.kind == kItemGlitch) {
            RunItem* previous = items->empty() ? nullptr : &items->back();
            if (previous != nullptr && previous->stretch != stretch) previous = nullptr;
            const bool hasNext = index + 1 < count && stretchOf[index + 1] == stretch;
            const double withPrevious =
                previous != nullptr ? Deviation(previous->ticks + item.ticks, periods) : 1.0;
            const double withNext = hasNext ? Deviation(item.ticks + values[index + 1], periods) : 1.0;
            if (withPrevious <= kBitFit && withPrevious <= withNext) {
                previous->ticks += item.ticks;
                previous->count += 1;
                previous->kind = ClassifyValue(previous->ticks, periods, &deviation);
                continue;
            }
            if (withNext <= kBitFit) {
                item.ticks += values[index + 1];
                item.count = 2;
                item.kind = ClassifyValue(item.ticks, periods, &deviation);
                ++index;
            }
        }
        items->push_back(item);
    }
}

int32_t MedianMicroseconds(std::vector<int32_t>* ticks, double fallback) {
    if (ticks->empty()) return static_cast<int32_t>(std::lround(fallback * kTickMicroseconds));
    const size_t middle = ticks->size() / 2;
    std::nth_element(ticks->begin(), ticks->begin() + static_cast<std::ptrdiff_t>(middle), ticks->end());
    return static_cast<int32_t>((*ticks)[middle] * kTickMicroseconds);
}

bool SameShape(const MessageSection& a, const MessageSection& b) {
    if (a.bits.size() != b.bits.size()) return false;
    if ((a.leaderMicroseconds == 0) != (b.leaderMicroseconds == 0)) return false;
    if (a.leaderMicroseconds != 0 && !FitsPeriod(b.leaderMicroseconds, a.leaderMicroseconds, kBitFit)) {
        return false;
    }
    return FitsPeriod(b.zeroMicroseconds, a.zeroMicroseconds, kBitFit) &&
           FitsPeriod(b.oneMicroseconds, a.oneMicroseconds, kBitFit);
}

size_t UnreportedCount(const MessageReader* reader) {
    return reader->unreported.size() - reader->unreportedHead;
}

// The first `count` unreported values are reported.  The buffer is moved
// down once kBatchValues of them have gathered at its front, so that each
// value is moved a bounded number of times.
void DropUnreported(MessageReader* reader, size_t count) {
    reader->unreportedHead += count;
    reader->unreportedStart += static_cast<int64_t>(count);
    if (reader->unreportedHead >= kBatchValues || 2 * reader->unreportedHead >= reader->unreported.size()) {
        reader->unreported.erase(reader->unreported.begin(),
                                 reader->unreported.begin() + static_cast<std::ptrdiff_t>(reader->unreportedHead));
        reader->unreportedHead = 0;
    }
}

// Reports the run's values before `end` that no message took.
void ReportUnclaimedBefore(MessageReader* reader, int64_t end, std::vector<MessageEvent>* events) {
    const int64_t count = std::min<int64_t>(end - reader->unreportedStart,
                                            static_cast<int64_t>(UnreportedCount(reader)));
    if (count <= 0) return;
    MessageEvent event;
    event.kind = MessageUnclaimedEvent;
    event.start = reader->unreportedStart;
    const auto first = reader->unreported.begin() + static_cast<std::ptrdiff_t>(reader->unreportedHead);
    event.values.assign(first, first + count);
    events->push_back(std::move(event));
    DropUnreported(reader, static_cast<size_t>(count));
}

// Reports a message: the unclaimed values before it, then the message with
// the value after its last bit (the closing burst and the pause) unless the
// next message begins there.
void ReportMessage(MessageReader* reader, LongMessage* message, int64_t nextStart,
                   std::vector<MessageEvent>* events) {
    ReportUnclaimedBefore(reader, message->start, events);
    const int64_t lastEnd = message->sections.back().end;
    const int64_t available = reader->unreportedStart + static_cast<int64_t>(UnreportedCount(reader));
    message->end = lastEnd < nextStart && lastEnd < available ? lastEnd + 1 : lastEnd;
    const int64_t taken = std::min<int64_t>(message->end, available) - reader->unreportedStart;
    if (taken > 0) DropUnreported(reader, static_cast<size_t>(taken));
    MessageEvent event;
    event.kind = MessageFoundEvent;
    event.message = std::move(*message);
    events->push_back(std::move(event));
    *message = LongMessage();
}

// Reports the held sections as messages: live, all of them as one; from a
// capture, a new message wherever the first section's shape comes again.
// `nextStart`: where the next section begins, if one is known to follow.
void ReportHeld(MessageReader* reader, int64_t nextStart, std::vector<MessageEvent>* events) {
    LongMessage message;
    for (HeldSection& held : reader->held) {
        if (!message.sections.empty() && !reader->live && SameShape(message.sections.front(), held.section)) {
            ReportMessage(reader, &message, held.section.start, events);
        }
        if (message.sections.empty()) {
            message.start = held.section.start;
        } else {
            message.gapTicks.push_back(std::move(held.gapTicks));
        }
        message.sections.push_back(std::move(held.section));
    }
    if (!message.sections.empty()) ReportMessage(reader, &message, nextStart, events);
    reader->held.clear();
}

void HoldSection(MessageReader* reader, HeldSection section, std::vector<MessageEvent>* events) {
    if (!reader->held.empty() &&
        section.section.start - reader->held.back().section.end > kMostValuesBetweenSections) {
        ReportHeld(reader, section.section.start, events);
    }
    reader->held.push_back(std::move(section));
    // The next section may begin right after this one: the value there is
    // left to it.
    if (reader->held.size() >= kMostHeldSections || UnreportedCount(reader) >= kMostHeldSpan) {
        ReportHeld(reader, reader->held.back().section.end, events);
    }
}

// The sections among the items: kFewestSectionBits or more bits in a row.
void TakeSections(MessageReader* reader, const std::vector<RunItem>& items,
                  const std::vector<RunStretch>& stretches, std::vector<MessageEvent>* messages) {
    size_t index = 0;
    std::vector<int32_t>& zeros = reader->zeroTicks;
    std::vector<int32_t>& ones = reader->oneTicks;
    while (index < items.size()) {
        if (!IsBit(items[index].kind)) {
            ++index;
            continue;
        }
        size_t last = index;
        while (last + 1 < items.size() && IsBit(items[last + 1].kind)) ++last;
        const size_t bitCount = last - index + 1;
        if (bitCount >= static_cast<size_t>(kFewestSectionBits)) {
            const BitPeriods& periods = stretches[static_cast<size_t>(items[index].stretch)].periods;
            HeldSection held;
            MessageSection& section = held.section;
            section.start = reader->valuesStart + static_cast<int64_t>(items[index].first);
            if (index > 0) {
                const RunItem& before = items[index - 1];
                // Longer than a 1 bit, and not a wrapped interval.
                if (before.kind != kItemGlitch && before.ticks > (1.0 + kBitFit) * periods.one &&
                    before.ticks < kCounterSpan) {
                    section.leaderMicroseconds = static_cast<int32_t>(before.ticks * kTickMicroseconds);
                    section.start = reader->valuesStart + static_cast<int64_t>(before.first);
                }
            }
            section.end = reader->valuesStart + static_cast<int64_t>(items[last].first + items[last].count);
            zeros.clear();
            ones.clear();
            zeros.reserve(bitCount);
            ones.reserve(bitCount);
            section.bits.reserve(bitCount);
            for (size_t bit = index; bit <= last; ++bit) {
                const bool one = items[bit].kind == kItemOne;
                section.bits.push_back(one ? '1' : '0');
                (one ? ones : zeros).push_back(items[bit].ticks);
            }
            section.zeroMicroseconds = MedianMicroseconds(&zeros, periods.zero);
            section.oneMicroseconds = MedianMicroseconds(&ones, periods.one);
            // The values since the section before, where it is near enough
            // to belong with this one.
            if (!reader->held.empty()) {
                const int64_t gapStart = std::max(reader->held.back().section.end, reader->valuesStart);
                if (section.start - gapStart <= kMostValuesBetweenSections) {
                    for (int64_t at = gapStart; at < section.start; ++at) {
                        held.gapTicks.push_back(reader->values[static_cast<size_t>(at - reader->valuesStart)]);
                    }
                }
            }
            HoldSection(reader, std::move(held), messages);
        }
        index = last + 1;
    }
}

bool FitsTightly(double ticks, const BitPeriods& periods) {
    const double zeroReach = std::max(kLeastTightTicks, kTightFit * periods.zero);
    const double oneReach = std::max(kLeastTightTicks, kTightFit * periods.one);
    return std::fabs(ticks - periods.zero) <= zeroReach || std::fabs(ticks - periods.one) <= oneReach;
}

// A stretch with values of a third period among its bits is not two-level:
// a timing of three or more periods.  A stray is a group of values in a row
// that fit neither period closely, between two short runs of bits (fewer
// than a section's); a leader or a gap stands next to a whole section, or
// to the end of the stretch.  Two strays or more make a third period.
bool HasThirdPeriod(const std::vector<RunItem>& items, size_t first, size_t end, const BitPeriods& periods) {
    const auto isShort = [](size_t run) { return run > 0 && run < static_cast<size_t>(kFewestSectionBits); };
    int32_t strays = 0;
    size_t strayValues = 0;
    size_t runBefore = 0;  // close-fitting bits right before the item
    for (size_t index = first; index < end;) {
        if (FitsTightly(items[index].ticks, periods)) {
            ++runBefore;
            ++index;
            continue;
        }
        size_t groupEnd = index;
        while (groupEnd < end && !FitsTightly(items[groupEnd].ticks, periods)) ++groupEnd;
        size_t runAfter = 0;
        while (groupEnd + runAfter < end && FitsTightly(items[groupEnd + runAfter].ticks, periods)) ++runAfter;
        if (isShort(runBefore) && isShort(runAfter)) {
            ++strays;
            strayValues += groupEnd - index;
        }
        runBefore = 0;
        index = groupEnd;
    }
    return strays >= kFewestStrays && static_cast<double>(strayValues) > kMostStrayShare * static_cast<double>(end - first);
}

// A two-level stretch is bits but for its leaders and gaps: where fewer
// than kLeastBitShare of its values are bits, it is something else.
bool FewBits(const std::vector<RunItem>& items, size_t first, size_t end) {
    size_t bits = 0;
    for (size_t index = first; index < end; ++index) bits += IsBit(items[index].kind) ? 1 : 0;
    return static_cast<double>(bits) < kLeastBitShare * static_cast<double>(end - first);
}

// Bi-phase: the burst starts of a bi-phase train lie 2, 3 or 4 half bits
// apart, so two of its periods are 1.5 times apart and the third, twice the
// shorter, comes between bits.  (A leader of twice the shorter period
// stands before the bits, not between them.)
bool IsBiPhase(const std::vector<RunItem>& items, size_t first, size_t end, const BitPeriods& periods) {
    const double ratio = periods.one / periods.zero;
    if (ratio < kBiPhaseRatioLow || ratio > kBiPhaseRatioHigh) return false;
    const double doubleZero = 2 * periods.zero;
    for (size_t index = first + 1; index + 1 < end; ++index) {
        if (!IsBit(items[index - 1].kind) || !IsBit(items[index + 1].kind)) continue;
        if (std::fabs(items[index].ticks - doubleZero) <= kTightFit * doubleZero) return true;
    }
    return false;
}

// Reads values[0 .. count) of the run: its stretches, their periods, the
// items and the sections.
void ReadBatch(MessageReader* reader, size_t count, std::vector<MessageEvent>* messages) {
    const std::vector<uint8_t>& values = reader->values;
    // Only a stretch of a section's bits or more has periods of its own, and
    // without one no stretch takes any: nothing to read (the short runs
    // between the frames of remote-control traffic).
    size_t longest = 0;
    for (size_t index = 0, inStretch = 0; index < count && longest < static_cast<size_t>(kFewestSectionBits);
         ++index) {
        inStretch = IsCut(values[index]) ? 0 : inStretch + 1;
        longest = std::max(longest, inStretch);
    }
    if (longest < static_cast<size_t>(kFewestSectionBits)) return;
    std::vector<RunStretch>& stretches = reader->stretches;
    std::vector<int32_t>& stretchOf = reader->stretchOf;
    stretches.clear();
    stretchOf.assign(count, -1);
    for (size_t index = 0; index < count;) {
        if (IsCut(values[index])) {
            ++index;
            continue;
        }
        RunStretch stretch{index, 0, BitPeriods{}};
        while (index < count && !IsCut(values[index])) {
            stretchOf[index] = static_cast<int32_t>(stretches.size());
            ++index;
        }
        stretch.count = index - stretch.first;
        // Fewer values than a section's bits cannot hold one.
        if (stretch.count >= static_cast<size_t>(kFewestSectionBits)) {
            stretch.periods = MeasurePeriodsOrSingle(&values[stretch.first], stretch.count);
        }
        stretches.push_back(stretch);
    }
    // Single-period stretches take the periods of the run's stretch before
    // them, else of the first one after them, that they fit.
    std::vector<BitPeriods>& after = reader->after;
    after.assign(stretches.size() + 1, BitPeriods{});
    for (size_t index = stretches.size(); index-- > 0;) {
        after[index] = stretches[index].periods.one > 0 ? stretches[index].periods : after[index + 1];
    }
    BitPeriods before = reader->reference;
    for (size_t index = 0; index < stretches.size(); ++index) {
        RunStretch& stretch = stretches[index];
        if (stretch.periods.one > 0) {
            before = stretch.periods;
            continue;
        }
        BitPeriods taken = CompleteFromReference(stretch.periods, before);
        if (taken.one == 0) taken = CompleteFromReference(stretch.periods, after[index + 1]);
        stretch.periods = taken;
    }
    reader->reference = before;

    std::vector<RunItem>& items = reader->items;
    BuildItems(values, count, stretchOf, stretches, &items);
    // Stretches with a third period read as no bits at all.
    for (size_t first = 0; first < items.size();) {
        const int32_t stretch = items[first].stretch;
        size_t end = first + 1;
        while (end < items.size() && items[end].stretch == stretch) ++end;
        if (stretch >= 0) {
            const BitPeriods& periods = stretches[static_cast<size_t>(stretch)].periods;
            if (periods.one > 0 && (HasThirdPeriod(items, first, end, periods) ||
                                    IsBiPhase(items, first, end, periods) || FewBits(items, first, end))) {
                for (size_t index = first; index < end; ++index) items[index].kind = kItemOther;
            }
        }
        first = end;
    }
    TakeSections(reader, items, stretches, messages);
}

// Reads what the held values allow: up to the last cut, or all of them at
// the end of the run (or when too many are held).
void ReadHeldValues(MessageReader* reader, bool runEnds, std::vector<MessageEvent>* messages) {
    std::vector<uint8_t>& values = reader->values;
    size_t count = values.size();
    if (!runEnds) {
        if (count < kBatchValues) return;
        size_t lastCut = count;
        while (lastCut > 0 && !IsCut(values[lastCut - 1])) --lastCut;
        // The cut stays: it may be the leader of the next section.
        if (lastCut > 1) {
            count = lastCut - 1;
        } else if (count < kMostHeldValues) {
            return;
        }
    }
    if (count > 0) ReadBatch(reader, count, messages);
    values.erase(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count));
    reader->valuesStart += static_cast<int64_t>(count);
    // What lies before every section that may still come, and before the
    // held ones, belongs to no message.
    const int64_t settled = reader->held.empty() ? reader->valuesStart : reader->held.front().section.start;
    ReportUnclaimedBefore(reader, settled, messages);
}

void EndRun(MessageReader* reader, std::vector<MessageEvent>* messages) {
    ReadHeldValues(reader, true, messages);
    ReportHeld(reader, INT64_MAX, messages);
    ReportUnclaimedBefore(reader, INT64_MAX, messages);
    reader->values.clear();
    reader->unreported.clear();
    reader->unreportedHead = 0;
    reader->inRun = false;
    reader->reference = BitPeriods{};
}

}  // namespace

BitPeriods MeasureBitPeriods(const uint8_t* values, size_t count) {
    const BitPeriods periods = MeasurePeriodsOrSingle(values, count);
    return periods.one > 0 ? periods : BitPeriods{};
}

void FeedMessageReader(MessageReader* reader, int64_t start, const uint8_t* values, size_t count,
                       std::vector<MessageEvent>* messages) {
    if (count == 0) return;
    if (reader->inRun && start != reader->valuesStart + static_cast<int64_t>(reader->values.size())) {
        EndRun(reader, messages);
    }
    if (!reader->inRun) {
        reader->inRun = true;
        reader->valuesStart = start;
        reader->unreportedStart = start;
    }
    // Room for the whole call at once, doubling as a vector would: a fresh
    // reader does not grow a value at a time.
    for (std::vector<uint8_t>* held : {&reader->values, &reader->unreported}) {
        if (held->size() + count > held->capacity()) {
            held->reserve(std::max(held->size() + count, 2 * held->capacity()));
        }
    }
    for (size_t index = 0; index < count; ++index) {
        reader->values.push_back(values[index]);
        reader->unreported.push_back(values[index]);
        // Tried at every kBatchValues values held, so that each value is
        // scanned a bounded number of times.
        if (reader->values.size() % kBatchValues == 0) ReadHeldValues(reader, false, messages);
    }
}

void BreakMessageRun(MessageReader* reader, std::vector<MessageEvent>* messages) {
    EndRun(reader, messages);
}

void MarkMessageSilence(MessageReader* reader, std::vector<MessageEvent>* messages) {
    reader->live = true;
    EndRun(reader, messages);
}

void FinishMessageReader(MessageReader* reader, std::vector<MessageEvent>* messages) {
    EndRun(reader, messages);
}

std::vector<uint32_t> SectionByteValues(const std::string& bits, bool lsbFirst) {
    std::vector<uint32_t> bytes;
    bytes.reserve((bits.size() + 7) / 8);
    for (size_t first = 0; first < bits.size(); first += 8) {
        const size_t width = std::min<size_t>(8, bits.size() - first);
        uint32_t value = 0;
        for (size_t bit = 0; bit < width; ++bit) {
            // Without a branch: the bits of a message are as good as random.
            const uint32_t one = bits[first + bit] == '1' ? 1u : 0u;
            value |= one << (lsbFirst ? bit : width - 1 - bit);
        }
        bytes.push_back(value);
    }
    return bytes;
}

std::string FormatSectionBytes(const std::string& bits, bool lsbFirst) {
    static const char kHexDigits[] = "0123456789ABCDEF";
    const std::vector<uint32_t> bytes = SectionByteValues(bits, lsbFirst);
    std::string text;
    text.reserve(3 * bytes.size());
    for (uint32_t value : bytes) {
        if (!text.empty()) text += ' ';
        text += kHexDigits[(value >> 4) & 0xF];
        text += kHexDigits[value & 0xF];
    }
    return text;
}
