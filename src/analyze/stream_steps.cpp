// The steps of the parse search (see stream_search.cpp): what each
// position offers, and keeping the cheapest way of reaching each position.
#include "stream_steps.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kErrorCostPerPercent = 100.0;
// Slots of a fresh analyzer: a frame or two.  The window grows past it only
// while parses stay open (at most the forced window of stream_search.cpp).
constexpr size_t kFirstSlotCount = 64;

// Offers `entry` to the position: kept if it is the cheapest there with its
// repeat context.  A full slot gives up its most expensive entry.
void Relax(StreamAnalyzer* analyzer, int64_t position, const SearchEntry& entry) {
    SearchSlot& slot = SlotAt(analyzer, position);
    for (int32_t i = 0; i < slot.count; ++i) {
        SearchEntry& held = slot.entries[i];
        if (held.contextProtocol == entry.contextProtocol && held.contextData == entry.contextData) {
            if (Cheaper(entry, held)) {
                held = entry;
            }
            return;
        }
    }
    if (slot.count < kSearchEntriesPerSlot) {
        slot.entries[slot.count++] = entry;
        return;
    }
    int32_t worst = 0;
    for (int32_t i = 1; i < slot.count; ++i) {
        if (Cheaper(slot.entries[worst], slot.entries[i])) {
            worst = i;
        }
    }
    if (Cheaper(entry, slot.entries[worst])) {
        slot.entries[worst] = entry;
    }
}

int64_t StoreCandidate(StreamAnalyzer* analyzer, const SearchCandidate& candidate) {
    analyzer->candidates.push_back(candidate);
    return analyzer->candidateBase + static_cast<int64_t>(analyzer->candidates.size()) - 1;
}

int64_t ErrorCost(double errorPercent) {
    return static_cast<int64_t>(std::lround(errorPercent * kErrorCostPerPercent));
}

// What the steps look up over and over, worked out once.
struct MatcherTables {
    // For each byte value, the matchers (bit m for matcher m) that can begin
    // a frame with it.  A matcher that has settled on "no frame" from one
    // byte stays so whatever follows, so asking each with that byte alone is
    // exact.
    uint32_t firstByteMatchers[256];
    // Each protocol's repeat matcher, nullptr for none.
    RepeatMatcher repeatOf[kProtocolCount];
};

const MatcherTables& GetMatcherTables() {
    static const MatcherTables tables = [] {
        MatcherTables built = {};
        int32_t count = 0;
        const ProtocolMatcher* matchers = ListProtocolMatchers(&count);
        std::vector<FrameCandidate> found;
        for (int32_t value = 0; value < 256; ++value) {
            const uint8_t byte = static_cast<uint8_t>(value);
            const MatchInput input = {&byte, 1, false, 0};
            for (int32_t m = 0; m < count; ++m) {
                found.clear();
                if (matchers[m].matchFrames(input, &found) == MatchNeedsMore || !found.empty()) {
                    built.firstByteMatchers[value] |= 1u << m;
                }
            }
        }
        for (int32_t m = 0; m < count; ++m) {
            built.repeatOf[matchers[m].protocol] = matchers[m].matchRepeat;
        }
        return built;
    }();
    return tables;
}

}  // namespace

void EnsureSlotsReach(StreamAnalyzer* analyzer, int64_t lastPosition) {
    const int64_t needed = lastPosition - analyzer->pendingStart + 1;
    size_t size = analyzer->slots.size();
    if (needed <= static_cast<int64_t>(size)) {
        return;
    }
    while (static_cast<int64_t>(size) < needed) {
        size *= 2;
    }
    std::vector<SearchSlot> grown(size);
    const size_t oldMask = analyzer->slots.size() - 1;
    for (int64_t position = analyzer->pendingStart; position < lastPosition; ++position) {
        grown[static_cast<size_t>(position) & (size - 1)] = analyzer->slots[static_cast<size_t>(position) & oldMask];
    }
    analyzer->slots.swap(grown);
}

bool Cheaper(const SearchEntry& a, const SearchEntry& b) {
    if (a.unknownCost != b.unknownCost) {
        return a.unknownCost < b.unknownCost;
    }
    return a.errorCost < b.errorCost;
}

void StartSearchAt(StreamAnalyzer* analyzer, int64_t position) {
    if (analyzer->slots.empty()) {
        analyzer->slots.resize(kFirstSlotCount);
    }
    analyzer->pending.clear();
    analyzer->pendingStart = position;
    analyzer->candidates.clear();
    analyzer->processed = position;
    analyzer->lastCheck = position;
    analyzer->settledAt = -1;
    analyzer->retryAt = position;
    analyzer->rootIndex = 0;
    SlotAt(analyzer, position) = SearchSlot();
    SlotAt(analyzer, position + 1) = SearchSlot();
    SearchSlot& root = SlotAt(analyzer, position);
    root.count = 1;
    root.entries[0].step = kStepRoot;
    analyzer->started = true;
}

void EnsureStarted(StreamAnalyzer* analyzer) {
    if (!analyzer->started) {
        StartSearchAt(analyzer, analyzer->pendingStart);
    }
}

const SearchCandidate& CandidateById(const StreamAnalyzer* analyzer, int64_t id) {
    return analyzer->candidates[static_cast<size_t>(id - analyzer->candidateBase)];
}

bool TakePositionSteps(StreamAnalyzer* analyzer, bool complete, std::vector<FrameCandidate>* found) {
    const int64_t position = analyzer->processed;
    const int64_t offset = position - analyzer->pendingStart;
    const MatchInput input = {analyzer->pending.data() + offset,
                              static_cast<int32_t>(std::min<int64_t>(
                                  static_cast<int64_t>(analyzer->pending.size()) - offset, INT32_MAX)),
                              complete, position};
    int32_t matcherCount = 0;
    const ProtocolMatcher* matchers = ListProtocolMatchers(&matcherCount);
    const MatcherTables& tables = GetMatcherTables();
    found->clear();
    const uint32_t possible = tables.firstByteMatchers[input.bytes[0]];
    for (int32_t m = 0; m < matcherCount && (possible >> m) != 0; ++m) {
        if ((possible & (1u << m)) != 0 && matchers[m].matchFrames(input, found) == MatchNeedsMore) {
            return false;
        }
    }
    SearchSlot& slot = SlotAt(analyzer, position);
    int32_t repeatLength[kSearchEntriesPerSlot] = {};
    double repeatError[kSearchEntriesPerSlot] = {};
    for (int32_t i = 0; i < slot.count; ++i) {
        const SearchEntry& entry = slot.entries[i];
        if (entry.contextProtocol < 0) {
            continue;
        }
        // Only a protocol with repeats sets a context.
        const RepeatMatcher matchRepeat = tables.repeatOf[entry.contextProtocol];
        DecodedFrame context;
        context.protocol = entry.contextProtocol;
        context.data = entry.contextData;
        if (matchRepeat(input, context, &repeatLength[i], &repeatError[i]) == MatchNeedsMore) {
            return false;
        }
    }
    // Everything is settled: store the candidates and take the steps.
    const int64_t firstFrameId = analyzer->candidateBase + static_cast<int64_t>(analyzer->candidates.size());
    for (const FrameCandidate& candidate : *found) {
        SearchCandidate stored;
        stored.position = position;
        stored.length = candidate.length;
        stored.frame = candidate.frame;
        StoreCandidate(analyzer, stored);
    }
    for (int32_t i = 0; i < slot.count; ++i) {
        slot.entries[i].repeatAfter = repeatLength[i] > 0 ? 1 : 0;
        const SearchEntry from = slot.entries[i];
        SearchEntry next;
        next.predPosition = position;
        next.predIndex = i;
        next.unknownCost = from.unknownCost + 1;
        next.errorCost = from.errorCost;
        next.step = kStepUnknown;
        Relax(analyzer, position + 1, next);
        for (size_t c = 0; c < found->size(); ++c) {
            const FrameCandidate& candidate = (*found)[c];
            next.unknownCost = from.unknownCost;
            next.errorCost = from.errorCost + ErrorCost(candidate.frame.errorPercent);
            next.step = kStepFrame;
            next.candidate = firstFrameId + static_cast<int64_t>(c);
            const bool repeats = tables.repeatOf[candidate.frame.protocol] != nullptr;
            next.contextProtocol = repeats ? candidate.frame.protocol : -1;
            next.contextData = repeats ? candidate.frame.data : 0;
            Relax(analyzer, position + candidate.length + 1, next);
        }
        if (repeatLength[i] > 0) {
            SearchCandidate stored;
            stored.position = position;
            stored.length = repeatLength[i];
            stored.isRepeat = 1;
            stored.frame.errorPercent = repeatError[i];
            next.unknownCost = from.unknownCost;
            next.errorCost = from.errorCost + ErrorCost(repeatError[i]);
            next.step = kStepRepeat;
            next.candidate = StoreCandidate(analyzer, stored);
            next.contextProtocol = from.contextProtocol;
            next.contextData = from.contextData;
            Relax(analyzer, position + repeatLength[i] + 1, next);
        }
    }
    analyzer->processed = position + 1;
    return true;
}
