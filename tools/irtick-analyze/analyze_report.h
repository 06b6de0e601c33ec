// What irtick-analyze prints about a capture: the events as they come, in
// the form the options chose, and each capture's summary at its end.
//
// The report writes to a stdio stream and never reads anything.  A live run
// flushes after every batch of events; a run over files lets stdio buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "analyze/analyze_engine.h"
#include "analyze_remote.h"
#include "ir/receiver.h"  // kTickMicroseconds

// A distinct code of the summary, in the order codes were first seen.
struct CodeCount {
    int32_t protocol = 0;
    int32_t bits = 0;
    uint64_t data = 0;         // the first frame's
    int32_t address = kNoValue;
    int32_t command = kNoValue;
    int64_t count = 0;
    bool toggled = false;      // RC5, RC6: the data holds a toggle, not part of the code
};

// Unknown runs that got the same closing hint.
struct HintCount {
    UnknownHint hint;
    int64_t count = 0;
};

// The --sim script's press that may still grow: Samsung32 and Sony frames
// that repeat one another become one item with a count.
struct PendingSimItem {
    bool present = false;
    DecodedFrame frame;
    int64_t times = 0;
};

// The messages of one shape (the same sections with the same bit counts):
// the checksum search, the bits that changed, and the lines of --diff.
constexpr size_t kMostMessageShapes = 64;
constexpr size_t kMostDiffLines = 256;

struct MessageShapeRecord {
    std::vector<int32_t> shape;
    LongMessage firstMessage;
    std::vector<std::vector<bool>> changedBits;  // per section: differs from the first message
    ChecksumSearch checksum;
    int64_t count = 0;
    std::vector<LongMessage> lines;  // --diff: the first kMostDiffLines
};

constexpr int32_t kByteValueCount = 256;

struct AnalyzeReport {
    int32_t form = 0;         // an AnalyzeForm
    FILE* out = nullptr;
    bool live = false;        // each frame at once, nothing folded
    // The capture file as named on the command line, for JSON's "file";
    // empty for standard input and a live port (null there).
    std::string file;
    // Live text on a terminal: a frame's line shows as soon as its pause has
    // come and stays open, its repeat count counting up in place while the
    // button is held (other forms and files show each frame once, closed).
    bool redrawFrames = false;
    bool lineOpen = false;    // the last frame line has no line break yet
    int64_t openLineStart = 0;  // that frame's start
    // The capture being reported.
    int64_t frames = 0;
    int64_t unknownRuns = 0;
    int64_t messages = 0;
    // Long messages, per shape.
    std::vector<MessageShapeRecord> shapes;
    std::vector<CodeCount> codes;
    std::vector<HintCount> hints;
    // Hash tables over codes and hints (analyze_summary.cpp).
    std::vector<uint32_t> codeTable;
    std::vector<uint32_t> hintTable;
    // Text: a frame held back while identical ones follow it.
    bool frameHeld = false;
    DecodedFrame heldFrame;
    int64_t heldCount = 0;
    // Histogram: how often each byte value came.
    int64_t byteCounts[kByteValueCount] = {};
    // HTML: the bytes of the events still to come (from stream index
    // recentStart on), and the diagram of the frame held back.
    std::vector<uint8_t> recentBytes;
    int64_t recentStart = 0;
    std::string heldDiagram;
    int32_t htmlCaptures = 0;  // the captures begun, naming each one's classes
    // Sim: across captures, one script.
    PendingSimItem simItem;
    bool simItemWritten = false;
    // --remote: the buttons that name presses; --export: the distinct
    // codes of all captures, in order of first appearance.
    std::vector<RemoteButton> buttons;
    std::vector<ExportItem> exportItems;
};

// Starts a fresh capture; `name` titles it in the text form.
void BeginCaptureReport(AnalyzeReport* report, const std::string& name);

// The bytes of the capture, as given to the engine (for the histogram).
void CountCaptureBytes(AnalyzeReport* report, const uint8_t* bytes, size_t count);

// Shows the events and counts them for the summary.
void ReportStreamEvents(AnalyzeReport* report, const std::vector<StreamEvent>& events);

// Ends the capture: what is held back, then its summary (JSON, text) or
// histogram.
void EndCaptureReport(AnalyzeReport* report);

// Ends the whole run: the --sim script's last item.
void EndReport(AnalyzeReport* report);

// Hexadecimal digits of the address and command in the text form's
// columns (analyze_format.cpp).
struct FieldDigits {
    int32_t address;
    int32_t command;
};

FieldDigits ProtocolFieldDigits(int32_t protocol);
// The payload in uppercase hexadecimal, zero-padded to ceil(bits / 4)
// digits (Sony: five, the value irtick prints).
std::string FormatFrameData(const DecodedFrame& frame);
// A byte's interval in microseconds, in decimal, appended right-aligned in
// `width` columns (0: as it is).
void AppendIntervalText(std::string* line, uint8_t byte, size_t width);

// A file or port name as messages and the text form show it: control
// characters (a line feed that would break the line, an escape that would
// start a terminal sequence) as \n, \r, \t or \xHH; every other byte as
// it is, backslashes included (Windows paths stay readable).
std::string EscapeFileName(const std::string& name);

// The forms' own parts (analyze_report_text.cpp, analyze_report_json.cpp,
// analyze_sim_script.cpp, analyze_histogram.cpp).
void PrintTextTitle(FILE* out, const std::string& name);
// `button`: the name --remote gives the press, or nullptr.
void PrintTextFrame(FILE* out, const DecodedFrame& frame, int64_t count,
                    const RemoteButton* button = nullptr);
void PrintTextFrameHeading(FILE* out);
// The frame's columns, without the button and the line break.
void PrintTextFrameFields(FILE* out, const DecodedFrame& frame, int64_t count);
// The frame's line from the start of the terminal's line, over what it
// showed there before; with `lineEnd` a line break after it.
void RedrawTextFrame(FILE* out, const DecodedFrame& frame, bool lineEnd,
                     const RemoteButton* button = nullptr);
void PrintTextUnknown(FILE* out, const UnknownRun& run);
void PrintTextSummary(FILE* out, const AnalyzeReport& report);
std::string DescribeUnknownHint(const UnknownHint& hint);

// Each object ends with "file": the capture's name, or null.
// `button`: the name --remote gives the press (a last key), or nullptr.
void PrintJsonFrame(FILE* out, const DecodedFrame& frame, const std::string& file,
                    const RemoteButton* button = nullptr);
// The "file" member that closes every object: ,"file":NAME or null.
void PrintJsonFile(FILE* out, const std::string& file);
void PrintJsonUnknown(FILE* out, const UnknownRun& run, const std::string& file);
void PrintJsonSummary(FILE* out, const AnalyzeReport& report);
// A JSON string in quotes: '"', '\\' and control characters escaped, and
// each byte that is no part of valid UTF-8 (a Linux file name may hold any)
// as U+FFFD, so that the line stays valid JSON.
void PrintJsonString(FILE* out, const std::string& text);
// A capture that could not be opened or read: its name as given and why.
void PrintJsonError(FILE* out, const std::string& file, const std::string& message);

// The irtick-sim items of one press, separated by blanks ("nec:0x00:0x45:2",
// or "us:..." where no item stands for the frame).  times: how often the
// frame came one after the other (Samsung32, Sony and RCA only).
std::string FormSimItems(const DecodedFrame& frame, int64_t times);
// The irtick-sim items that send a run of unclaimed bytes again: us: items
// of its intervals (a byte below 3 is an interval that wrapped the
// counter: 256 to 258 ticks), one item per kSimIntervalsPerItem of them so
// that no argument grows too long; in a row they replay as one run.
constexpr size_t kSimIntervalsPerItem = 1000;
std::string FormUnknownSimItems(const UnknownRun& run);
// True when `next` may be counted into the pending item.
bool JoinsSimItem(const PendingSimItem& item, const DecodedFrame& next);

// Long messages (analyze_messages.cpp).  The record is nullptr once
// kMostMessageShapes shapes have been seen.
MessageShapeRecord* FindShapeRecord(AnalyzeReport* report, const LongMessage& message);
void CountMessage(AnalyzeReport* report, MessageShapeRecord* record, const LongMessage& message);
// `button`: the --remote file's button of the message, or nullptr.
void PrintTextMessage(FILE* out, const LongMessage& message, const MessageShapeRecord* record,
                      const RemoteButton* button);
void PrintJsonMessage(FILE* out, const LongMessage& message, const MessageShapeRecord* record,
                      const std::string& file, const RemoteButton* button);
// The message as one us: item for irtick-sim.
std::string FormMessageSimItem(const LongMessage& message);
// --diff: per shape, one line per message, the changing bits, the checksum.
void PrintMessageDiff(FILE* out, const AnalyzeReport& report);

void PrintHistogram(FILE* out, const int64_t* byteCounts, int32_t width);

// The byte values that came: the lowest and highest (highest -1 when none
// did), the largest count and the total.
struct ByteCountRange {
    int32_t lowest = kByteValueCount;
    int32_t highest = -1;
    int64_t largest = 0;
    int64_t total = 0;
};

ByteCountRange FindByteCountRange(const int64_t* byteCounts);

// The --html form (analyze_report_html.cpp): the page's head, with the
// captures' names and the diagrams' legend; per capture a section, its
// rows, and its summary and histogram; the page's end.
void BeginHtmlPage(FILE* out, const std::vector<std::string>& captures);
void BeginHtmlCapture(FILE* out, const std::string& name);
// `button`: the name --remote gives the press, or nullptr.
void PrintHtmlPress(FILE* out, const DecodedFrame& frame, int64_t count, const std::string& diagram,
                    const RemoteButton* button);
void PrintHtmlUnknown(FILE* out, const UnknownRun& run, const std::string& diagram);
void EndHtmlCapture(FILE* out, const AnalyzeReport& report);
void EndHtmlPage(FILE* out);
// Its SVG (analyze_html_diagram.cpp): the timing diagram of a press's
// bytes (frame: what they were decoded as; nullptr for an unclaimed run),
// and the histogram with the periods of the codes' protocols marked.
std::string DrawPressSvg(const uint8_t* bytes, size_t count, const DecodedFrame* frame);
std::string DrawHistogramSvg(const int64_t* byteCounts, const std::vector<CodeCount>& codes);
// A long message's row and diagram.  Each byte under the bits (lsb first,
// as --diff gives them) carries the class byteClass + "SECTION_BYTE",
// which EndHtmlCapture highlights where the bytes change between the
// messages of the shape (no class: byteClass empty).  bytes[0] is the
// message's first.
void PrintHtmlMessage(FILE* out, const LongMessage& message, const MessageShapeRecord* record,
                      const std::string& diagram, const RemoteButton* button);
std::string DrawMessageSvg(const uint8_t* bytes, size_t count, const LongMessage& message,
                           const std::string& byteClass);
// The class prefix of the bytes of one shape's messages in one capture.
std::string HtmlMessageByteClass(int32_t capture, int32_t shape);

// The summary's counts (analyze_summary.cpp).  A frame is counted under
// its code; an unclaimed run once, however many pieces it comes in, under
// the hint that its first piece gives.
void ClearSummary(AnalyzeReport* report);
void CountFrame(AnalyzeReport* report, const DecodedFrame& frame);
void CountUnknown(AnalyzeReport* report, const UnknownRun& run);
// Same code in the sense of the summary table.
bool IsSameCode(const DecodedFrame& frame, const CodeCount& code);
