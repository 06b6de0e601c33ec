// The steps of the parse search (see stream_search.cpp): what each
// position offers, and keeping the cheapest way of reaching each position.
#include "stream_steps.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>

namespace {

constexpr double kErrorCostPerPercent = 100.0;
// Slots of a fresh analyzer: a frame or two.  The window grows past it only
// while parses stay open (at most the forced window of stream_search.cpp).
constexpr size_t kFirstSlotCount = 64;
// A frame right after more unclaimed values with no pause between than
// its protocol allows (StraysBefore) is the tail of a longer train (an air
// conditioner's bits read as a Sony start and bits, RC5 in the middle of a
// bi-phase message), not a frame.
// Values longer than 5 ms end a train: a pause, or a leader.
// Shorter ones are bits or the 2-4 ms gaps between a message's sections.
// The same holds after a frame: where the value it takes as its pause and
// the value after that are both shorter, the train goes on past the frame
// (a wrapped pause may look like one bit, not like two in a row), unless
// another frame or a repeat starts there (a held button); this for frames
// that no long leader sets apart (TrainPenalty), and for every frame whose
// matcher saw bits of its own timing go on past it (trainGoesOn).  A parse
// that takes such a frame and then leaves the train unclaimed pays for the
// frame's bytes and one more, so it loses to the parse without the frame.
// A frame with trainGoesOn is followed only by a frame that ends in a pause
// of its own and that a train's values form only by chance (a long leader,
// or a pair with its inverted twin): the next press after a pause that
// wrapped to a bit.  A train of values of loose windows does not split into
// frames (Sony's bits read as RC5), nor into a chain of frames that each go
// on; nor does a frame that goes on lift the train penalty of a frame
// before it.  It pays besides more error than any one frame can have, so
// where one frame reads the same bytes whole, that one wins.
constexpr int32_t kTrainLongestValue = 78;  // 5 ms in ticks
constexpr int64_t kStraysBeforeShortLeader = 2;
// More than a Kaseikyo frame (leader, 48 bits) and the two values after it.
constexpr int32_t kMergedReadingBytes = 64;
// Above the largest error of a frame (25 %).
constexpr double kTrainGoesOnErrorPercent = 30.0;

// The index of the lowest set bit of a nonzero `bits`.  GCC and clang (the
// compilers of every platform built, mingw-w64 included) count it in one
// instruction.
int32_t LowestSetBit(uint32_t bits) { return __builtin_ctz(bits); }

bool IsTrainValue(int32_t value) { return value >= 0 && value <= kTrainLongestValue; }

// The value at `position` if it has arrived, else -1.
int32_t ValueAt(const StreamAnalyzer* analyzer, int64_t position) {
    const int64_t offset = position - analyzer->pendingStart;
    if (offset < 0 || offset >= static_cast<int64_t>(analyzer->pending.size())) {
        return -1;
    }
    return analyzer->pending[static_cast<size_t>(offset)];
}

// Whether the entry's cost may still grow by its trainPenalty.
bool OwesTrainPenalty(const SearchEntry& entry) {
    return entry.trainPenalty > 0 && IsTrainValue(entry.pauseValue);
}

// Offers `entry` to the position: kept if it is the cheapest there with its
// repeat context, with or without a train penalty owed, and reached by a
// frame whose train goes on or not.  A full slot gives up its most
// expensive entry.
void Relax(StreamAnalyzer* analyzer, int64_t position, const SearchEntry& entry) {
    SearchSlot& slot = SlotAt(analyzer, position);
    for (int32_t i = 0; i < slot.count; ++i) {
        SearchEntry& held = slot.entries[i];
        if (held.contextProtocol == entry.contextProtocol && held.contextData == entry.contextData &&
            OwesTrainPenalty(held) == OwesTrainPenalty(entry) && held.trainGoesOn == entry.trainGoesOn) {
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

// The matchers among `tried` (bit m for matcher m) that find a frame in
// the input's values or need more of them to tell.  A matcher that has
// settled on "no frame" from the first values stays so whatever follows,
// so asking each with those values alone is exact.
uint32_t MatchersThatMayRead(const MatchInput& input, uint32_t tried) {
    int32_t count = 0;
    const ProtocolMatcher* matchers = ListProtocolMatchers(&count);
    std::vector<FrameCandidate> found;
    uint32_t possible = 0;
    for (int32_t m = 0; m < count; ++m) {
        found.clear();
        if ((tried & (1u << m)) != 0 &&
            (matchers[m].matchFrames(input, &found) == MatchNeedsMore || !found.empty())) {
            possible |= 1u << m;
        }
    }
    return possible;
}

// What the steps look up over and over, worked out once.
struct MatcherTables {
    // For each byte value, the matchers (bit m for matcher m) that can begin
    // a frame with it.
    uint32_t firstByteMatchers[256];
    // The matchers whose frames open with a long leader.
    uint32_t longLeaderMatchers;
    // Each protocol's repeat matcher, nullptr for none.
    RepeatMatcher repeatOf[kProtocolCount];
    // How each protocol's frames start (a FrameStart).  Denon's frames come
    // from Sharp's matcher, and start as Sharp's do: as a pair.
    int32_t frameStartOf[kProtocolCount];
};

// Not inlined into GetMatcherTables, which then inlines itself.  (GCC and
// clang, the compilers of every platform built, take the attribute.)
__attribute__((noinline)) MatcherTables BuildMatcherTables() {
    MatcherTables built = {};
    int32_t count = 0;
    const ProtocolMatcher* matchers = ListProtocolMatchers(&count);
    const uint32_t allMatchers = (1u << count) - 1;
    for (int32_t value = 0; value < 256; ++value) {
        const uint8_t byte = static_cast<uint8_t>(value);
        built.firstByteMatchers[value] = MatchersThatMayRead(MatchInput{&byte, 1, false, 0}, allMatchers);
    }
    for (int32_t protocol = 0; protocol < kProtocolCount; ++protocol) {
        built.frameStartOf[protocol] = FrameStartBits;
    }
    for (int32_t m = 0; m < count; ++m) {
        built.repeatOf[matchers[m].protocol] = matchers[m].matchRepeat;
        built.frameStartOf[matchers[m].protocol] = matchers[m].frameStart;
        if (matchers[m].frameStart == FrameStartLongLeader) {
            built.longLeaderMatchers |= 1u << m;
        }
    }
    built.frameStartOf[ProtocolDenon] = built.frameStartOf[ProtocolSharp];
    return built;
}

// Small, so that it inlines where every step asks.
const MatcherTables& GetMatcherTables() {
    static const MatcherTables tables = BuildMatcherTables();
    return tables;
}

// Matchers for a pair of values (the first two at a position), worked out
// the first time the pair comes (256 x 256 pairs are too many to ask about
// up front) and kept.  Bit kPairKnown of a kept answer says it has been
// worked out.
constexpr uint32_t kPairKnown = 1u << 15;
static_assert(kProtocolCount < 15, "a bit for each matcher below kPairKnown");
constexpr size_t kPairCount = 256 * 256;
typedef uint32_t (*PairQuestion)(uint8_t first, uint8_t second);

// A template on the question, so that the look-up inlines at each step.
template <PairQuestion ask>
uint32_t KeptAnswer(std::atomic<uint16_t>* answers, uint8_t first, uint8_t second) {
    // Relaxed: whichever thread works a pair out stores the same bits.
    std::atomic<uint16_t>& answer = answers[first << 8 | second];
    uint32_t possible = answer.load(std::memory_order_relaxed);
    if (possible == 0) {
        possible = ask(first, second) | kPairKnown;
        answer.store(static_cast<uint16_t>(possible), std::memory_order_relaxed);
    }
    return possible & ~kPairKnown;
}

// The matchers that may begin a frame with the pair: as firstByteMatchers,
// one value further, which passes over most matchers in a stream of leaders
// and bits that make no frame.
uint32_t AskMatchersAboutPair(uint8_t first, uint8_t second) {
    const uint8_t pair[2] = {first, second};
    return MatchersThatMayRead(MatchInput{pair, 2, false, 0}, GetMatcherTables().firstByteMatchers[first]);
}

uint32_t PairMatchers(uint8_t first, uint8_t second) {
    static std::atomic<uint16_t> answers[kPairCount];
    return KeptAnswer<AskMatchersAboutPair>(answers, first, second);
}

// Where the pair may be the pieces of a split leader (MayBeSplitLeader):
// the matchers with a long leader that may read a frame from their sum,
// asked with the sum alone (its pieces with it).
uint32_t AskMatchersAboutSplitLeader(uint8_t first, uint8_t second) {
    if (!MayBeSplitLeader(first, second)) {
        return 0;
    }
    const uint8_t sum = static_cast<uint8_t>(first + second);
    MatchInput merged = {&sum, 1, false, 0};
    merged.leaderMerged = true;
    merged.pieces[0] = first;
    merged.pieces[1] = second;
    return MatchersThatMayRead(merged, GetMatcherTables().longLeaderMatchers);
}

uint32_t SplitLeaderMatchers(uint8_t first, uint8_t second) {
    static std::atomic<uint16_t> answers[kPairCount];
    return KeptAnswer<AskMatchersAboutSplitLeader>(answers, first, second);
}

// Whether a parse at `entry` may go on with `candidate`, whose first value
// is `firstValue` (see the top).
bool MayFollow(const MatcherTables& tables, const SearchEntry& entry, const FrameCandidate& candidate,
               int32_t firstValue) {
    if (entry.trainGoesOn == 0) {
        // A frame that goes on does not lift the penalty of the one before.
        return !candidate.trainGoesOn || !OwesTrainPenalty(entry) || !IsTrainValue(firstValue);
    }
    const int32_t start = tables.frameStartOf[candidate.frame.protocol];
    return !candidate.trainGoesOn && (start == FrameStartLongLeader || start == FrameStartPair);
}

// Unclaimed values right before a frame that may be noise (stray bursts).
int64_t StraysBefore(const MatcherTables& tables, int32_t protocol) {
    switch (tables.frameStartOf[protocol]) {
        case FrameStartLongLeader: return INT64_MAX;
        case FrameStartShortLeader: return kStraysBeforeShortLeader;
        default: return 0;
    }
}

// What a parse that takes a frame (or repeat) of `protocol` of `length`
// bytes pays should the train go on past it: nothing for a frame that a
// long leader sets apart, unless its matcher saw the train go on.
int32_t TrainPenalty(const MatcherTables& tables, int32_t protocol, int32_t length, bool trainGoesOn) {
    return tables.frameStartOf[protocol] == FrameStartLongLeader && !trainGoesOn ? 0 : length + 2;
}

// The frames whose leader a short spurious burst split in two, at the
// input's position: the protocols with a long leader (the ones whose frames
// carry a check) read the first two values as their sum.  Each frame found
// takes one byte more than its reading.
MatchStatus ListMergedLeaderFrames(const MatchInput& input, std::vector<FrameCandidate>* found) {
    if (input.count < 2) {
        return OutOfBytes(input);
    }
    const uint32_t possible = SplitLeaderMatchers(input.bytes[0], input.bytes[1]);
    if (possible == 0) {
        return MatchSettled;
    }
    // The merged reading, as far as the longest frame with a long leader
    // and the two values after it reach.
    uint8_t merged[kMergedReadingBytes];
    const int32_t count = std::min<int32_t>(input.count - 1, kMergedReadingBytes);
    std::copy(input.bytes + 1, input.bytes + 1 + count, merged);
    merged[0] = static_cast<uint8_t>(input.bytes[0] + input.bytes[1]);
    MatchInput mergedInput = {merged, count, input.complete || count < input.count - 1, input.start};
    mergedInput.leaderMerged = true;
    mergedInput.pieces[0] = input.bytes[0];
    mergedInput.pieces[1] = input.bytes[1];
    int32_t matcherCount = 0;
    const ProtocolMatcher* matchers = ListProtocolMatchers(&matcherCount);
    const size_t first = found->size();
    for (int32_t m = 0; m < matcherCount; ++m) {
        if ((possible & (1u << m)) != 0 && matchers[m].matchFrames(mergedInput, found) == MatchNeedsMore) {
            found->resize(first);
            return MatchNeedsMore;
        }
    }
    for (size_t c = first; c < found->size(); ++c) {
        ++(*found)[c].length;
        ++(*found)[c].frame.end;
    }
    return MatchSettled;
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
        const SearchSlot& from = analyzer->slots[static_cast<size_t>(position) & oldMask];
        SearchSlot& to = grown[static_cast<size_t>(position) & (size - 1)];
        to.count = from.count;
        std::copy(from.entries, from.entries + from.count, to.entries);
    }
    analyzer->slots.swap(grown);
    analyzer->slotMask = size - 1;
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
        analyzer->slotMask = kFirstSlotCount - 1;
        // The bytes and candidates of the first frames, without a
        // reallocation at every doubling on the way.
        analyzer->pending.reserve(kFirstSlotCount);
        analyzer->candidates.reserve(kFirstSlotCount);
        analyzer->liveEntries.reserve(kFirstSlotCount);
        analyzer->frontier.reserve(kFirstSlotCount);
        analyzer->settlePath.reserve(kFirstSlotCount);
    }
    analyzer->pending.clear();
    analyzer->pendingStart = position;
    analyzer->candidates.clear();
    analyzer->processed = position;
    analyzer->lastCheck = position;
    analyzer->settledAt = -1;
    analyzer->retryAt = position;
    analyzer->rootIndex = 0;
    SlotAt(analyzer, position + 1).count = 0;
    SearchSlot& root = SlotAt(analyzer, position);
    root.count = 1;
    root.entries[0] = kBareEntry;
    root.entries[0].step = kStepRoot;
    // Across a silence: repeats of the frame before it may follow.
    root.entries[0].contextProtocol = analyzer->carriedProtocol;
    root.entries[0].contextData = analyzer->carriedData;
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
    found->clear();
    const MatcherTables& tables = GetMatcherTables();
    const uint32_t possible = input.count >= 2 ? PairMatchers(input.bytes[0], input.bytes[1])
                                               : tables.firstByteMatchers[input.bytes[0]];
    SearchSlot& slot = SlotAt(analyzer, position);
    // A frame gives a step only from a parse with no more unclaimed train
    // values before it than its protocol allows (the steps below), so a
    // matcher whose frames allow fewer than every parse here has is not
    // tried: inside a long train of bits, the protocols without a long
    // leader are passed over at once.
    int64_t fewestTrainValues = INT64_MAX;
    for (int32_t i = 0; i < slot.count; ++i) {
        fewestTrainValues = std::min<int64_t>(fewestTrainValues, slot.entries[i].trainValues);
    }
    // The matchers of the set bits only, lowest first: most positions have
    // one or two.  (The bits were worked out over this same list.)
    for (uint32_t left = possible; left != 0; left &= left - 1) {
        const int32_t m = LowestSetBit(left);
        if (StraysBefore(tables, matchers[m].protocol) < fewestTrainValues) {
            continue;
        }
        if (matchers[m].matchFrames(input, found) == MatchNeedsMore) {
            return false;
        }
    }
    if (ListMergedLeaderFrames(input, found) == MatchNeedsMore) {
        return false;
    }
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
        // Every step leads past this position, so its slot stays as it is.
        const SearchEntry& from = slot.entries[i];
        SearchEntry next = kBareEntry;
        next.predPosition = position;
        next.predIndex = i;
        next.unknownCost = from.unknownCost + 1;
        next.errorCost = from.errorCost;
        next.step = kStepUnknown;
        next.trainValues = IsTrainValue(input.bytes[0]) ? from.trainValues + 1 : 0;
        next.pauseValue = -1;
        next.trainPenalty = 0;
        next.trainGoesOn = 0;
        if (IsTrainValue(from.pauseValue) && IsTrainValue(input.bytes[0])) {
            next.unknownCost += from.trainPenalty;
        }
        Relax(analyzer, position + 1, next);
        next.trainValues = 0;
        for (size_t c = 0; c < found->size(); ++c) {
            const FrameCandidate& candidate = (*found)[c];
            if (from.trainValues > StraysBefore(tables, candidate.frame.protocol) ||
                !MayFollow(tables, from, candidate, input.bytes[0])) {
                continue;
            }
            next.unknownCost = from.unknownCost;
            next.errorCost = from.errorCost + ErrorCost(candidate.frame.errorPercent) +
                             (candidate.trainGoesOn ? ErrorCost(kTrainGoesOnErrorPercent) : 0);
            next.step = kStepFrame;
            next.candidate = firstFrameId + static_cast<int64_t>(c);
            const bool repeats = tables.repeatOf[candidate.frame.protocol] != nullptr;
            next.contextProtocol = repeats ? candidate.frame.protocol : -1;
            next.contextData = repeats ? candidate.frame.data : 0;
            next.pauseValue = ValueAt(analyzer, position + candidate.length);
            next.trainPenalty = TrainPenalty(tables, candidate.frame.protocol, candidate.length, candidate.trainGoesOn);
            next.trainGoesOn = candidate.trainGoesOn ? 1 : 0;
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
            next.pauseValue = ValueAt(analyzer, position + repeatLength[i]);
            next.trainPenalty = TrainPenalty(tables, from.contextProtocol, repeatLength[i], false);
            next.trainGoesOn = 0;
            Relax(analyzer, position + repeatLength[i] + 1, next);
        }
    }
    analyzer->processed = position + 1;
    return true;
}
