// The steps of the parse search over the pending bytes: shared by the
// step taking (stream_steps.cpp) and the settling (stream_search.cpp).
#pragma once

#include <cstdint>
#include <vector>

#include "analyze_match.h"
#include "stream_analyzer.h"

enum SearchStep : int32_t { kStepRoot, kStepUnknown, kStepFrame, kStepRepeat };

// Every step asks for these: defined here, so that they inline.
inline SearchSlot& SlotAt(StreamAnalyzer* analyzer, int64_t position) {
    return analyzer->slots[static_cast<size_t>(position) & analyzer->slotMask];
}
// Makes room in the slots for the positions from pendingStart to
// `lastPosition`: the slots double, keeping the entries of the positions
// that were in them.
void EnsureSlotsReach(StreamAnalyzer* analyzer, int64_t lastPosition);
// Stream index after the last byte that has arrived.
inline int64_t StreamLength(const StreamAnalyzer* analyzer) {
    return analyzer->pendingStart + static_cast<int64_t>(analyzer->pending.size());
}
// Fewer unclaimed bytes, then a smaller error sum.
bool Cheaper(const SearchEntry& a, const SearchEntry& b);
// Begins the search at `position` with a bare root.
void StartSearchAt(StreamAnalyzer* analyzer, int64_t position);
void EnsureStarted(StreamAnalyzer* analyzer);
const SearchCandidate& CandidateById(const StreamAnalyzer* analyzer, int64_t id);
// Lists the steps of the first unprocessed position and takes them.  False
// when a matcher needs bytes that have not arrived.
bool TakePositionSteps(StreamAnalyzer* analyzer, bool complete, std::vector<FrameCandidate>* found);
