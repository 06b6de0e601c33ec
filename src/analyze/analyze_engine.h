// irtick-analyze's decoding engine: the receiver's byte stream in, decoded
// frames, long messages and runs of unclaimed intervals out.  This is the one header a
// caller includes; how the engine searches is its own affair.
//
// The stream is the receiver's: one byte per interval from the start of one
// infrared burst to the start of the next, in ticks of 64 us, modulo 256.
// Nothing here reads a file, opens a device or prints; the caller creates
// an analyzer, feeds bytes as it gets them (a whole capture, or each read of
// a live port), marks silence where a live line went quiet, finishes at the
// end, and shows the events that come back.  Events come in stream order; a
// frame is reported once what follows it has settled what it is.
//
//     StreamAnalyzer* analyzer = CreateStreamAnalyzer();
//     std::vector<StreamEvent> events;
//     FeedStreamAnalyzer(analyzer, bytes, count, &events);   // as often as bytes come
//     FinishStreamAnalyzer(analyzer, &events);
//     FreeStreamAnalyzer(analyzer);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum IrProtocol : int32_t {
    ProtocolNec,
    ProtocolSamsung32,
    ProtocolJvc,
    ProtocolLg,
    ProtocolKaseikyo,
    ProtocolSharp,
    ProtocolSony,
    ProtocolRc5,
    ProtocolRc6,
    ProtocolDenon,
    ProtocolNec42,
    ProtocolRca,
    kProtocolCount
};

// The protocol's name as the JSON output gives it ("NEC", "Samsung32",
// ...); "?" for a value that is no IrProtocol.
const char* ProtocolName(int32_t protocol);

// An address, command or toggle that the frame does not have.
constexpr int32_t kNoValue = -1;

// `start` is the byte of the leader's interval; for the leader-less
// protocols the byte of the first bit interval: Sharp's first bit (of the
// first frame of the pair), and for RC5, whose first burst is
// the middle of the first start bit, the interval from that burst to the
// next, i.e. the first byte after the pause.  `end` leaves out the pause
// byte after the frame (Sony: the byte that holds the unmeasured last bit).
struct DecodedFrame {
    int64_t start = 0;         // stream index of the frame's first byte
    int64_t end = 0;           // stream index after its last byte, repeats included
    int32_t protocol = 0;      // an IrProtocol
    int32_t bits = 0;          // payload bits, leader excluded
    uint64_t data = 0;         // the payload in the protocol's own bit order
    int32_t address = kNoValue;
    int32_t command = kNoValue;
    int64_t repeats = 0;       // repeat frames that the protocol marks as such
    int32_t toggle = kNoValue; // 0 or 1 for RC5 and RC6
    double errorPercent = 0;   // largest deviation of a measured interval from nominal
    // Sony: the last bit runs into the pause and is not measured (1); data
    // holds the measured bits and a 0 in its place.
    int32_t unmeasuredBits = 0;
    int32_t extended = kNoValue;    // Sony 20: the measured bits of the extended byte
    int32_t vendor = kNoValue;      // Kaseikyo: the 16-bit vendor code
    int32_t id = kNoValue;          // Kaseikyo: the 2-bit id
    int32_t checksumOk = kNoValue;  // LG, Kaseikyo: 1 when the closing check holds, else 0
};

// The most bytes an unclaimed run is reported with at once.  A longer run
// comes as several events, each of this many bytes but the last, in stream
// order, the later ones marked `continued`; so memory stays bounded however
// long a run of noise (or of zeros) goes on.
constexpr size_t kUnknownPieceBytes = 4096;

// A run of bytes that no protocol claims, or a piece of one.
struct UnknownRun {
    int64_t start = 0;           // stream index of its first byte
    std::vector<uint8_t> bytes;  // the bytes as received
    bool continued = false;      // continues the run of the event before
};

// A long message (air conditioners above all): the unclaimed intervals
// read as bits of two periods, in one or more sections.  A section is an
// optional leader, then at least 8 bits; the shorter period is 0.  How they
// are read and grouped: message_reader.h.
struct MessageSection {
    int64_t start = 0;               // stream index of its leader, or of its first bit
    int64_t end = 0;                 // stream index after its last bit
    int32_t leaderMicroseconds = 0;  // 0: no leader
    int32_t zeroMicroseconds = 0;    // median of its 0 bits (the period where none)
    int32_t oneMicroseconds = 0;     // median of its 1 bits (the period where none)
    std::string bits;                // '0' and '1' in the order received
};

struct LongMessage {
    int64_t start = 0;  // its first section's start
    int64_t end = 0;    // after its last byte (the closing burst and the pause, where known)
    std::vector<MessageSection> sections;
    // The bytes between each section and the one before it (the closing
    // burst with its gap), as received: gapTicks[k] for sections[k + 1].
    std::vector<std::vector<uint8_t>> gapTicks;
};

// Kinds of event.  A new kind is appended here with a record of its own in
// StreamEvent; callers that switch on the kind ignore kinds they do not know.
// StreamFramePendingEvent: live only (MarkStreamSilence), a frame whose
// pause has come and that repeats may still join: it can be shown at once.
// It comes again, with the count, each time repeats have joined it by the
// next silence; its StreamFrameEvent (the same start) follows once no more
// can.  A program that shows each frame once can leave it alone.
enum StreamEventKind : int32_t { StreamFrameEvent, StreamUnknownEvent, StreamMessageEvent,
                                   StreamFramePendingEvent };

struct StreamEvent {
    int32_t kind = StreamFrameEvent;  // a StreamEventKind
    DecodedFrame frame;               // for StreamFrameEvent and StreamFramePendingEvent
    UnknownRun unknown;               // for StreamUnknownEvent
    LongMessage message;              // for StreamMessageEvent
};

// One capture's analysis; the caller holds it by its address only.
struct StreamAnalyzer;

// A fresh analyzer, or nullptr when there is no memory for one.  It takes
// little memory until bytes come, and grows only as far as they need.
StreamAnalyzer* CreateStreamAnalyzer();

// Frees an analyzer (nullptr is allowed).  What it still holds is not
// reported: finish it first.
void FreeStreamAnalyzer(StreamAnalyzer* analyzer);

// Takes the next bytes of the stream and appends what they settle.  A frame
// is reported once the step after it is settled and is no repeat of it (the
// next frame's leader, unclaimed bytes, silence or the end); a run of
// unclaimed bytes once a frame follows it, or a piece of it once the piece
// is full.  The events do not depend on how the stream is split into calls.
void FeedStreamAnalyzer(StreamAnalyzer* analyzer, const uint8_t* bytes, size_t count,
                        std::vector<StreamEvent>* events);

// Live use: the line has been silent for longer than any interval inside a
// frame (20 ms: a read that ended at that gap, or one that returned
// nothing).  What is pending ends here, and the next byte measures a
// pause, whatever its value (unless no byte has come yet: then the next
// byte may be a frame's first).  A frame that repeats may still join comes
// as a StreamFramePendingEvent; it is closed by what follows the silence,
// or by a second silence with no byte between.
void MarkStreamSilence(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events);

// The stream has ended: settles everything still pending.  (Bytes fed
// after it start a new segment of the same stream: positions go on.)
void FinishStreamAnalyzer(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events);

// What an unclaimed run looks like, for the closing hint.
enum UnknownShape : int32_t {
    UnknownTooShort,       // too few intervals to tell
    UnknownPulseDistance,  // a leader, then two bit periods
    UnknownBiPhase,        // intervals of 2, 3 and 4 half-bit times
    UnknownUnclassified,
};

struct UnknownHint {
    int32_t shape = UnknownTooShort;  // an UnknownShape
    int32_t bits = 0;                 // pulse distance: bit count
    int32_t leaderMicroseconds = 0;   // pulse distance: leader period, 0 for none
    int32_t halfBitMicroseconds = 0;  // bi-phase: half-bit time
};

UnknownHint ClassifyUnknownRun(const UnknownRun& run);

// A section's bits as bytes in hexadecimal ("A1 02 ..."): each byte's first
// bit as its lowest (lsbFirst, the order of most air conditioners) or as
// its highest; a last byte of fewer than 8 bits holds the bits there are,
// as a number.
std::string FormatSectionBytes(const std::string& bits, bool lsbFirst);
// The value of each whole or partial byte, as FormatSectionBytes writes them.
std::vector<uint32_t> SectionByteValues(const std::string& bits, bool lsbFirst);

// What closes a message: the usual checksums of air conditioners, tried over
// the messages of one shape (the same sections with the same bit counts)
// until one holds for all of them.  A closure is computed over the bytes (or
// nibbles) of one section, or of all sections' bits together, in one bit
// order: the sum of the bytes or of the nibbles, or their XOR, modulo 256 in
// the last byte or modulo 16 in the last nibble received, plain, inverted or
// as its two's complement.
enum ChecksumOperation : int32_t {
    ChecksumSumOfBytes,
    ChecksumXorOfBytes,
    ChecksumSumOfNibbles,
    ChecksumXorOfNibbles,
};

enum ChecksumForm : int32_t { ChecksumPlain, ChecksumNegated, ChecksumInverted };

// The whole message, as the scope of a closure.
constexpr int32_t kWholeMessage = -1;

struct ChecksumClosure {
    int32_t scope = kWholeMessage;           // a section's index, or kWholeMessage
    bool lsbFirst = true;
    int32_t operation = ChecksumSumOfBytes;  // a ChecksumOperation
    int32_t modulo = 256;                    // 256: the last byte; 16: the last nibble
    int32_t form = ChecksumPlain;            // a ChecksumForm
};

// A closure is reported once it has held for this many messages that differ
// (one message, or the same one again, proves nothing).
constexpr int64_t kFewestChecksumMessages = 2;

// The search over the messages of one shape.  A value-initialised record
// starts one; its size does not grow with the messages.
struct ChecksumSearch {
    bool started = false;
    std::vector<int32_t> sectionBits;      // the shape
    std::vector<ChecksumClosure> holding;  // closures that held for every message so far
    std::string firstBits;                 // the first message's bits, all sections
    int64_t messages = 0;
    int64_t differing = 0;                 // messages whose bits differ from the first's
};

// The shape of a message: its sections' bit counts.
std::vector<int32_t> MessageShape(const LongMessage& message);

// Tries the closures on one more message (of the search's shape; one of
// another shape is left out).
void AddChecksumMessage(ChecksumSearch* search, const LongMessage& message);

// The first closure, in the order tried, that has held for every message of
// the search for one section (`scope`) or for the whole message
// (kWholeMessage), once messages differ; false where none.
bool FindSectionClosure(const ChecksumSearch& search, int32_t scope, ChecksumClosure* closure);

// True when the closure holds for these bits (a section's, or all sections'
// together).
bool ClosureHolds(const ChecksumClosure& closure, const std::string& bits);

// "sum of bytes", ...; "plain", "twos_complement", "inverted".
const char* DescribeChecksumOperation(int32_t operation);
const char* DescribeChecksumForm(int32_t form);
