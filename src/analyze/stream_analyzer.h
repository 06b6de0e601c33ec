// The engine's own records: the analyzer behind the opaque handle of
// analyze_engine.h, and the search over the parses of the pending bytes
// (see stream_search.cpp).  Only the engine's units, and tests of its
// internals, include this.
#pragma once

#include <cstdint>
#include <vector>

#include "analyze_engine.h"
#include "analyze_match.h"
#include "message_reader.h"

constexpr int32_t kSearchEntriesPerSlot = 4;

// One way of reaching a stream position: the cheapest parse found so far of
// the bytes from the settled point up to it, by its last step.  Plain data
// (see SearchSlot): every entry starts as a copy of kBareEntry or of another.
struct SearchEntry {
    int64_t unknownCost;       // bytes that parse leaves unclaimed
    int64_t errorCost;         // sum of its frames' errors, in 0.01 %
    int64_t predPosition;      // where the last step started, -1 for the root
    int64_t candidate;         // the step's frame or repeat (SearchCandidate id)
    uint64_t contextData;      // data of the frame that a repeat may follow
    int32_t contextProtocol;   // protocol whose repeats may follow, -1 none
    int32_t trainValues;       // unclaimed values with no pause between, right before it
    int32_t trainPenalty;      // reached by a frame or repeat: its cost should the train go on past it
    int16_t pauseValue;        // and the value it took as its pause (-1 none)
    // The small fields packed, so that an entry fits 64 bytes: it is copied
    // at every step.
    int8_t predIndex;          // entry index at predPosition
    int8_t step;               // how the last step went (root, unknown byte, frame, repeat)
    int8_t repeatAfter;        // once processed: 1 if a repeat step leaves it
    int8_t trainGoesOn;        // 1: reached by a frame whose train goes on past it
};
static_assert(kSearchEntriesPerSlot <= INT8_MAX, "an entry index fits predIndex");

// An entry before any step: no cost, no predecessor, no candidate, no
// repeat context, no train, none going on; its step the root's (0).
constexpr SearchEntry kBareEntry = {0, 0, -1, -1, 0, -1, 0, 0, -1, 0, 0, 0, 0};

// The entries of one position.  Only entries[0 .. count) hold anything: a
// new slot sets its count alone, so that setting up and growing the search
// writes a count per position, not four entries.
struct SearchSlot {
    SearchSlot() : count(0) {}
    int32_t count;
    SearchEntry entries[kSearchEntriesPerSlot];
};

// A frame or repeat found at a stream position.
struct SearchCandidate {
    int64_t position = 0;
    int32_t length = 0;            // bytes, the pause after it excluded
    int32_t isRepeat = 0;
    DecodedFrame frame;            // for a repeat: errorPercent only
};

// An entry of the search: entries[index] of the slot of `position`.
struct EntryRef {
    int64_t position;
    int32_t index;
};

// One capture's analysis.  A value-initialised record starts a fresh one.
struct StreamAnalyzer {
    std::vector<uint8_t> pending;  // bytes not yet settled
    int64_t pendingStart = 0;      // stream index of pending[0]
    // The search: slots[position % slots.size()] for the positions
    // pendingStart .. end of the stream + 1; the root is entry rootIndex at
    // pendingStart.  A power of two in size, grown as the window needs.
    std::vector<SearchSlot> slots;
    size_t slotMask = 0;  // slots.size() - 1, kept: every step asks for it
    std::vector<SearchCandidate> candidates;  // ids candidateBase ...
    int64_t candidateBase = 0;
    int64_t processed = 0;         // positions below it have taken their steps
    int64_t lastCheck = 0;         // processed at the last settling
    // processed when the live entries were last found to meet at the root:
    // until a position is processed they stay the same, and so does that.
    int64_t settledAt = -1;
    int64_t retryAt = 0;           // stream length at which a held position is tried again
    int32_t rootIndex = 0;
    bool started = false;          // the root entry exists
    bool skipNextByte = false;     // after silence: the next byte is a pause
    // Settled but not yet reported: a frame still taking repeats, or a run of
    // unclaimed bytes still growing (its latest piece).
    bool frameOpen = false;
    DecodedFrame openFrame;
    // Live: the open frame has been shown (a pending event) with this many
    // repeats; across a silence the search's root keeps its repeat context.
    bool openFrameShown = false;
    int64_t shownRepeats = 0;
    int32_t carriedProtocol = -1;  // the context, -1 none
    uint64_t carriedData = 0;
    int64_t valuesSinceSilence = 0;  // bytes fed since the last silence, its pause excluded
    bool unknownOpen = false;
    UnknownRun openUnknown;
    // Scratch space of the search, kept to spare an allocation a call.
    std::vector<EntryRef> liveEntries;
    std::vector<EntryRef> frontier;
    std::vector<EntryRef> settlePath;
    std::vector<FrameCandidate> found;
    std::vector<MessageEvent> readerEvents;  // what a call of the message reader settled
    // The unclaimed runs go through the message reader; what it leaves is
    // gathered into pieces of kUnknownPieceBytes (the last one of a run
    // shorter), a piece that goes straight on from the one before (no
    // message or frame between) `continued`.
    MessageReader messages;
    bool pieceOpen = false;
    UnknownRun openPiece;
    int64_t pieceEnd = -1;  // after the last piece reported, -1 after a message or frame
};
