// Long messages, read bit by bit: the runs of values that no protocol
// claims, read as bits of two periods.
//
// Air conditioners (and many fans, lights and toys) send messages of 48 to
// 300 bits, often in two to four sections, in a timing of their own: after
// an optional leader, every bit is a burst and a space of one of two lengths
// (pulse distance) or a burst of one of two lengths and a space (pulse
// width).  The receiver measures burst start to burst start, so either way a
// bit is one value of one of two periods; the shorter period is a 0.
//
// The reader is pure: values in, messages out (the records of
// analyze_engine.h).  The engine feeds it the unclaimed runs.  It takes the unclaimed
// values in stream order, with their stream index, and keeps at most a
// bounded number of them and of the sections read from them.
//
// How a run is read:
//  - Values of kLongestBitTicks or more are no bit of any timing, nor are
//    bytes that stand for an interval that wrapped the counter (0 to 2);
//    they cut the run into stretches.  Each stretch measures its own two periods: the
//    most common value and the most common value of another period at least
//    kLeastPeriodRatio away.  A stretch of one period (all zeros, say) takes
//    the periods of another stretch of the run that it fits.
//  - A value within kBitFit of a period is a bit of it (the nearer decides).
//    A value shorter than any bit is a glitch (a spurious burst that split
//    an interval in two) and is merged with the neighbour that together with
//    it makes a bit.
//  - A section is kFewestSectionBits or more bits in a row; it ends at the
//    first value that is no bit of it (the closing burst and the gap after
//    it, or the next leader).  Its leader is the value right before its
//    first bit where that value is longer than a 1 bit.
//  - Bi-phase trains and trains of three or more periods are left out: a
//    stretch in which values between its bits fit neither period, or of
//    which fewer than 90 % are bits, is not two-level.
//  - The sections that follow one another with at most
//    kMostValuesBetweenSections values between them belong together.  A
//    pause between presses wraps the counter as a gap between sections does,
//    so in a capture the two look alike: there a message ends where a
//    section of the shape of its first section (leader, bit count, periods)
//    begins again.  Live, silence on the line ends a message, and once the
//    reader has seen silence it groups by silence alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "analyze_engine.h"

// A value of this many ticks (4 ms) or more is no bit of any timing.
constexpr int32_t kLongestBitTicks = 63;
// A section has at least this many bits.
constexpr int32_t kFewestSectionBits = 8;
// Sections with at most this many values between them (the closing burst
// with its gap, a glitch in the gap) belong to one message.
constexpr int64_t kMostValuesBetweenSections = 2;

// What the reader gives back, in stream order: a message, or values that
// belong to none (kept as they came).
enum MessageEventKind : int32_t { MessageFoundEvent, MessageUnclaimedEvent };

struct MessageEvent {
    int32_t kind = MessageFoundEvent;  // a MessageEventKind
    LongMessage message;               // MessageFoundEvent
    int64_t start = 0;                 // MessageUnclaimedEvent: stream index of values[0]
    std::vector<uint8_t> values;
};

// The two periods of a stretch, in ticks; zero == 0: not measured.
struct BitPeriods {
    double zero = 0;
    double one = 0;
};

// One value of the run, or several merged (a glitch and its neighbour).
struct RunItem {
    size_t first;     // index into the batch of its first value
    size_t count;     // values merged into it
    int32_t ticks;    // their sum
    int32_t kind;     // what it is read as (a bit, a glitch, a cut, ...)
    int32_t stretch;  // -1 for a cut
};

// Values between two cuts, with the periods they are read by.
struct RunStretch {
    size_t first;  // batch index of its first value
    size_t count;
    BitPeriods periods;
};

// A section read but not yet reported, with the values right before it.
struct HeldSection {
    MessageSection section;
    std::vector<uint8_t> gapTicks;  // values since the section before, where it is near
};

// One reading.  A value-initialised record starts a fresh one.
struct MessageReader {
    std::vector<uint8_t> values;   // the run's values not yet read
    int64_t valuesStart = 0;       // stream index of values[0]
    bool inRun = false;            // values continue a run
    BitPeriods reference;          // the run's last measured periods
    std::vector<HeldSection> held; // sections of a message that may still grow
    bool live = false;             // silence has been seen: it alone ends a message
    // The run's values not yet reported (in a message or as unclaimed):
    // unreported[unreportedHead ...], the first at stream index
    // unreportedStart.
    std::vector<uint8_t> unreported;
    size_t unreportedHead = 0;
    int64_t unreportedStart = 0;
    // Scratch space of a reading, kept to spare allocations at every run.
    std::vector<RunStretch> stretches;
    std::vector<int32_t> stretchOf;  // each value's stretch, -1 for a cut
    std::vector<BitPeriods> after;   // the periods of the nearest two-period stretch from each on
    std::vector<RunItem> items;
    std::vector<int32_t> zeroTicks;  // a section's 0 and 1 bits, for their medians
    std::vector<int32_t> oneTicks;
};

// Takes the next unclaimed values, values[0] at stream index `start`.  A
// start that does not continue the values before it ends the run there (a
// frame lay between).  Appends what is settled.
void FeedMessageReader(MessageReader* reader, int64_t start, const uint8_t* values, size_t count,
                       std::vector<MessageEvent>* events);

// A frame of a known protocol: no section goes on across it.
void BreakMessageRun(MessageReader* reader, std::vector<MessageEvent>* events);

// Live: the line has been silent for longer than any gap inside a message.
// What is held is complete; from here on only silence ends a message.
void MarkMessageSilence(MessageReader* reader, std::vector<MessageEvent>* events);

// The end of the stream: everything held is complete.
void FinishMessageReader(MessageReader* reader, std::vector<MessageEvent>* events);

// The measured periods of a stretch of values, in ticks (zero == 0 where
// the stretch has no two periods).  Exposed for the tests.
BitPeriods MeasureBitPeriods(const uint8_t* values, size_t count);
