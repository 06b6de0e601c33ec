// Events from the settled parse, in stream order.
#include "stream_report.h"

#include <algorithm>

namespace {

void ReportOpenFrame(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    if (!analyzer->frameOpen) {
        return;
    }
    StreamEvent event;
    event.kind = StreamFrameEvent;
    event.frame = analyzer->openFrame;
    events->push_back(event);
    analyzer->frameOpen = false;
}

// What the message reader settled, as events: messages, and the values no
// message took in pieces of at most kUnknownPieceBytes.
void ReportReaderEvents(StreamAnalyzer* analyzer, std::vector<MessageEvent>* read,
                        std::vector<StreamEvent>* events) {
    for (MessageEvent& found : *read) {
        StreamEvent event;
        if (found.kind == MessageFoundEvent) {
            event.kind = StreamMessageEvent;
            event.message = std::move(found.message);
            events->push_back(std::move(event));
            analyzer->unclaimedEnd = -1;
            continue;
        }
        for (size_t first = 0; first < found.values.size(); first += kUnknownPieceBytes) {
            const size_t count = std::min(kUnknownPieceBytes, found.values.size() - first);
            event.kind = StreamUnknownEvent;
            event.unknown.start = found.start + static_cast<int64_t>(first);
            event.unknown.bytes.assign(found.values.begin() + static_cast<std::ptrdiff_t>(first),
                                       found.values.begin() + static_cast<std::ptrdiff_t>(first + count));
            event.unknown.continued = event.unknown.start == analyzer->unclaimedEnd;
            analyzer->unclaimedEnd = event.unknown.start + static_cast<int64_t>(count);
            events->push_back(event);
        }
    }
    read->clear();
}

// The open piece of an unclaimed run goes to the message reader.
void ReportOpenUnknown(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    if (!analyzer->unknownOpen) {
        return;
    }
    std::vector<MessageEvent> read;
    FeedMessageReader(&analyzer->messages, analyzer->openUnknown.start, analyzer->openUnknown.bytes.data(),
                      analyzer->openUnknown.bytes.size(), &read);
    ReportReaderEvents(analyzer, &read, events);
    analyzer->openUnknown.bytes.clear();
    analyzer->unknownOpen = false;
}

// A frame follows: no message goes on across it.
void EndMessageRun(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    std::vector<MessageEvent> read;
    BreakMessageRun(&analyzer->messages, &read);
    ReportReaderEvents(analyzer, &read, events);
    analyzer->unclaimedEnd = -1;
}

}  // namespace

void ReportUnknownByte(StreamAnalyzer* analyzer, int64_t position, uint8_t byte,
                       std::vector<StreamEvent>* events) {
    ReportOpenFrame(analyzer, events);
    // A full piece goes out at once; the run goes on in the next.
    const bool pieceFull = analyzer->unknownOpen && analyzer->openUnknown.bytes.size() >= kUnknownPieceBytes;
    if (pieceFull) {
        ReportOpenUnknown(analyzer, events);
    }
    if (!analyzer->unknownOpen) {
        analyzer->unknownOpen = true;
        analyzer->openUnknown.start = position;
        analyzer->openUnknown.bytes.clear();
        analyzer->openUnknown.continued = pieceFull;
    }
    analyzer->openUnknown.bytes.push_back(byte);
}

void ReportFrame(StreamAnalyzer* analyzer, const DecodedFrame& frame, std::vector<StreamEvent>* events) {
    ReportOpenFrame(analyzer, events);
    ReportOpenUnknown(analyzer, events);
    EndMessageRun(analyzer, events);
    analyzer->openFrame = frame;
    analyzer->frameOpen = true;
}

void ReportRepeat(StreamAnalyzer* analyzer, int64_t end, double errorPercent) {
    // A repeat step only ever follows its frame's step, so the frame is open.
    if (!analyzer->frameOpen) {
        return;
    }
    analyzer->openFrame.repeats++;
    analyzer->openFrame.end = end;
    analyzer->openFrame.errorPercent = std::max(analyzer->openFrame.errorPercent, errorPercent);
}

void CloseOpenFrame(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    ReportOpenFrame(analyzer, events);
}

void FlushReports(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    ReportOpenFrame(analyzer, events);
    ReportOpenUnknown(analyzer, events);
}

void ReportSilence(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    std::vector<MessageEvent> read;
    MarkMessageSilence(&analyzer->messages, &read);
    ReportReaderEvents(analyzer, &read, events);
    analyzer->unclaimedEnd = -1;
}

void FinishReports(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    std::vector<MessageEvent> read;
    FinishMessageReader(&analyzer->messages, &read);
    ReportReaderEvents(analyzer, &read, events);
    analyzer->unclaimedEnd = -1;
}
