// Events from the settled parse, in stream order.
#include "stream_report.h"

#include <algorithm>

namespace {

// Room a run of unclaimed bytes starts with: a frame's worth, so that a
// fresh analyzer does not grow it a byte at a time.
constexpr size_t kFirstRunBytes = 64;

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

// Reports the piece of unclaimed values gathered so far.
void ReportOpenPiece(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    if (!analyzer->pieceOpen) return;
    analyzer->pieceEnd = analyzer->openPiece.start + static_cast<int64_t>(analyzer->openPiece.bytes.size());
    StreamEvent event;
    event.kind = StreamUnknownEvent;
    event.unknown = std::move(analyzer->openPiece);
    events->push_back(std::move(event));
    analyzer->openPiece = UnknownRun();
    analyzer->pieceOpen = false;
}

// Values that no message took, gathered into pieces.
void AddUnclaimed(StreamAnalyzer* analyzer, int64_t start, const std::vector<uint8_t>& values,
                  std::vector<StreamEvent>* events) {
    UnknownRun& piece = analyzer->openPiece;
    if (analyzer->pieceOpen && start != piece.start + static_cast<int64_t>(piece.bytes.size())) {
        ReportOpenPiece(analyzer, events);
    }
    for (size_t index = 0; index < values.size(); ++index) {
        if (!analyzer->pieceOpen) {
            analyzer->pieceOpen = true;
            piece.start = start + static_cast<int64_t>(index);
            piece.continued = piece.start == analyzer->pieceEnd;
            piece.bytes.clear();
            piece.bytes.reserve(std::min(kUnknownPieceBytes, values.size() - index));
        }
        piece.bytes.push_back(values[index]);
        if (piece.bytes.size() >= kUnknownPieceBytes) ReportOpenPiece(analyzer, events);
    }
}

// What the message reader settled, as events.
void ReportReaderEvents(StreamAnalyzer* analyzer, std::vector<MessageEvent>* read,
                        std::vector<StreamEvent>* events) {
    for (MessageEvent& found : *read) {
        if (found.kind != MessageFoundEvent) {
            AddUnclaimed(analyzer, found.start, found.values, events);
            continue;
        }
        ReportOpenPiece(analyzer, events);
        analyzer->pieceEnd = -1;
        StreamEvent event;
        event.kind = StreamMessageEvent;
        event.message = std::move(found.message);
        events->push_back(std::move(event));
    }
    read->clear();
}

// The reader's run has ended (`read` holds what that settled): the last
// piece goes out, and the next run's first piece continues nothing.
void EndUnclaimedRun(StreamAnalyzer* analyzer, std::vector<MessageEvent>* read, std::vector<StreamEvent>* events) {
    ReportReaderEvents(analyzer, read, events);
    ReportOpenPiece(analyzer, events);
    analyzer->pieceEnd = -1;
}

// The open piece of an unclaimed run goes to the message reader.
void ReportOpenUnknown(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    if (!analyzer->unknownOpen) {
        return;
    }
    std::vector<MessageEvent>& read = analyzer->readerEvents;
    FeedMessageReader(&analyzer->messages, analyzer->openUnknown.start, analyzer->openUnknown.bytes.data(),
                      analyzer->openUnknown.bytes.size(), &read);
    ReportReaderEvents(analyzer, &read, events);
    analyzer->openUnknown.bytes.clear();
    analyzer->unknownOpen = false;
}

// A frame follows: no message goes on across it.
void EndMessageRun(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    std::vector<MessageEvent>& read = analyzer->readerEvents;
    BreakMessageRun(&analyzer->messages, &read);
    EndUnclaimedRun(analyzer, &read, events);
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
        analyzer->openUnknown.bytes.reserve(kFirstRunBytes);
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
    std::vector<MessageEvent>& read = analyzer->readerEvents;
    MarkMessageSilence(&analyzer->messages, &read);
    EndUnclaimedRun(analyzer, &read, events);
}

void FinishReports(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events) {
    std::vector<MessageEvent>& read = analyzer->readerEvents;
    FinishMessageReader(&analyzer->messages, &read);
    EndUnclaimedRun(analyzer, &read, events);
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
