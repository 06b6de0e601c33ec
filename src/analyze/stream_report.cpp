// Events from the settled parse, in stream order.
#include "stream_report.h"

#include <algorithm>

namespace {

// The open frame as an event of `kind` (closed, or pending).
void PushOpenFrame(const StreamAnalyzer* analyzer, int32_t kind, std::vector<StreamEvent>* events) {
    StreamEvent event;
    event.kind = kind;
    event.frame = analyzer->openFrame;
    events->push_back(event);
}

void ReportOpenFrame(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    if (!analyzer->frameOpen) {
        return;
    }
    PushOpenFrame(analyzer, StreamFrameEvent, events);
    analyzer->frameOpen = false;
    analyzer->openFrameShown = false;
    analyzer->carriedProtocol = -1;
}

void ReportOpenUnknown(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    if (!analyzer->unknownOpen) {
        return;
    }
    StreamEvent event;
    event.kind = StreamUnknownEvent;
    event.unknown = analyzer->openUnknown;
    events->push_back(event);
    analyzer->openUnknown.bytes.clear();
    analyzer->unknownOpen = false;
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

void ShowPendingReports(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    ReportOpenUnknown(analyzer, events);
    if (!analyzer->frameOpen ||
        (analyzer->openFrameShown && analyzer->shownRepeats == analyzer->openFrame.repeats)) {
        return;
    }
    PushOpenFrame(analyzer, StreamFramePendingEvent, events);
    analyzer->openFrameShown = true;
    analyzer->shownRepeats = analyzer->openFrame.repeats;
}
