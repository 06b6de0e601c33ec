// The report's dispatch: every event counted for the summary and shown in
// the chosen form; text folding and the --sim script's pending press.

#include "analyze_report.h"

#include "analyze_options.h"
#include "analyze_terminal.h"

namespace {

// Between two presses of the --sim script, so that they replay as two.
constexpr char kSimPressPause[] = "pause:100";

bool IsSameFrameShown(const DecodedFrame& a, const DecodedFrame& b)
{
    return a.protocol == b.protocol && a.bits == b.bits && a.data == b.data &&
           a.address == b.address && a.command == b.command && a.toggle == b.toggle &&
           a.repeats == b.repeats;
}

// The diagram of the capture's bytes [start, end), as far as they are kept.
std::string DrawRecentBytes(const AnalyzeReport& report, int64_t start, int64_t end,
                            const DecodedFrame* frame)
{
    const int64_t kept = static_cast<int64_t>(report.recentBytes.size());
    int64_t from = start - report.recentStart;
    int64_t to = end - report.recentStart;
    if (from < 0) from = 0;
    if (to > kept) to = kept;
    if (to < from) to = from;
    return DrawPressSvg(report.recentBytes.data() + from, static_cast<size_t>(to - from), frame);
}

void PrintFrameRow(AnalyzeReport* report, const DecodedFrame& frame, int64_t count,
                   const std::string& diagram)
{
    const RemoteButton* button = FindButton(report->buttons, frame);
    if (report->form == AnalyzeHtmlForm) {
        PrintHtmlPress(report->out, frame, count, diagram, button);
    } else {
        PrintTextFrame(report->out, frame, count, button);
    }
}

void ShowHeldFrame(AnalyzeReport* report)
{
    if (!report->frameHeld) return;
    PrintFrameRow(report, report->heldFrame, report->heldCount, report->heldDiagram);
    report->frameHeld = false;
}

// Live on a terminal: ends the open frame line.
void EndOpenLine(AnalyzeReport* report)
{
    if (!report->lineOpen) return;
    std::fputc('\n', report->out);
    report->lineOpen = false;
}

// Live on a terminal: a frame that repeats may still join, shown at once,
// or its open line redrawn with the new count.
void ShowPendingFrame(AnalyzeReport* report, const DecodedFrame& frame)
{
    if (!report->lineOpen || report->openLineStart != frame.start) EndOpenLine(report);
    RedrawTextFrame(report->out, frame, false, FindButton(report->buttons, frame));
    report->lineOpen = true;
    report->openLineStart = frame.start;
}

// Text and HTML: identical presses one after the other fold into one row.
void ShowTextFrame(AnalyzeReport* report, const DecodedFrame& frame)
{
    const bool html = report->form == AnalyzeHtmlForm;
    if (report->live) {
        if (html) {
            PrintFrameRow(report, frame, 1, DrawRecentBytes(*report, frame.start, frame.end, &frame));
            return;
        }
        if (report->lineOpen && report->openLineStart == frame.start) {
            // The line shown while the button was held, with its last count.
            RedrawTextFrame(report->out, frame, true, FindButton(report->buttons, frame));
            report->lineOpen = false;
            return;
        }
        EndOpenLine(report);
        PrintTextFrame(report->out, frame, 1, FindButton(report->buttons, frame));
        return;
    }
    if (report->frameHeld && IsSameFrameShown(report->heldFrame, frame)) {
        ++report->heldCount;
        if (frame.errorPercent > report->heldFrame.errorPercent) {
            report->heldFrame.errorPercent = frame.errorPercent;
        }
        return;
    }
    ShowHeldFrame(report);
    report->frameHeld = true;
    report->heldFrame = frame;
    report->heldCount = 1;
    if (html) report->heldDiagram = DrawRecentBytes(*report, frame.start, frame.end, &frame);
}

// One press or unknown run of the script, after a pause if another came
// before it; a piece that continues the unknown run before it follows that
// run without one.
void WriteSimPress(AnalyzeReport* report, std::string items, bool continued = false)
{
    if (items.empty()) return;
    if (report->simItemWritten && !continued) std::fprintf(report->out, "%s\n", kSimPressPause);
    // One item per line: the blanks between a raw frame's parts break lines.
    for (char& character : items) {
        if (character == ' ') character = '\n';
    }
    std::fprintf(report->out, "%s\n", items.c_str());
    report->simItemWritten = true;
}

void WriteSimItem(AnalyzeReport* report)
{
    PendingSimItem& item = report->simItem;
    if (!item.present) return;
    WriteSimPress(report, FormSimItems(item.frame, item.times));
    item.present = false;
}

// A message is a press of its own: one us: item.
void AddSimMessage(AnalyzeReport* report, const LongMessage& message)
{
    WriteSimItem(report);
    WriteSimPress(report, FormMessageSimItem(message));
}

void AddSimFrame(AnalyzeReport* report, const DecodedFrame& frame)
{
    PendingSimItem& item = report->simItem;
    if (item.present && JoinsSimItem(item, frame)) {
        ++item.times;
        return;
    }
    WriteSimItem(report);
    item.present = true;
    item.frame = frame;
    item.times = 1;
}

void ShowFrame(AnalyzeReport* report, const DecodedFrame& frame)
{
    switch (report->form) {
        case AnalyzeTextForm:
        case AnalyzeHtmlForm: ShowTextFrame(report, frame); break;
        case AnalyzeJsonForm:
            PrintJsonFrame(report->out, frame, report->file, FindButton(report->buttons, frame));
            break;
        case AnalyzeSimForm: AddSimFrame(report, frame); break;
        case AnalyzeExportForm: CollectExportFrame(&report->exportItems, frame); break;
        default: break;  // the histogram shows bytes, not frames
    }
}

void ShowUnknown(AnalyzeReport* report, const UnknownRun& run)
{
    switch (report->form) {
        case AnalyzeTextForm:
            ShowHeldFrame(report);
            EndOpenLine(report);
            PrintTextUnknown(report->out, run);
            break;
        case AnalyzeJsonForm: PrintJsonUnknown(report->out, run, report->file); break;
        case AnalyzeSimForm:
            // Every capture replays, also one that no protocol claims.
            WriteSimItem(report);
            WriteSimPress(report, FormUnknownSimItems(run), run.continued);
            break;
        case AnalyzeHtmlForm:
            ShowHeldFrame(report);
            PrintHtmlUnknown(report->out, run,
                             DrawRecentBytes(*report, run.start,
                                             run.start + static_cast<int64_t>(run.bytes.size()),
                                             nullptr));
            break;
        default: break;
    }
}

// HTML: the message's row; its bytes carry the class that the capture's
// end highlights where --diff finds them changing.
void ShowHtmlMessage(AnalyzeReport* report, const LongMessage& message,
                     const MessageShapeRecord* record)
{
    ShowHeldFrame(report);
    std::string byteClass;
    if (record != nullptr) {
        byteClass = HtmlMessageByteClass(report->htmlCaptures,
                                         static_cast<int32_t>(record - report->shapes.data()));
    }
    // Events come in order and only bytes before the last one's end are
    // dropped: the message's bytes are all kept.
    const int64_t kept = static_cast<int64_t>(report->recentBytes.size());
    int64_t from = message.start - report->recentStart;
    int64_t to = message.end - report->recentStart;
    if (from < 0) from = 0;
    if (to > kept) to = kept;
    if (to < from) to = from;
    PrintHtmlMessage(report->out, message, record,
                     DrawMessageSvg(report->recentBytes.data() + from, static_cast<size_t>(to - from),
                                    message, byteClass),
                     FindMessageButton(report->buttons, message));
}

void ShowMessage(AnalyzeReport* report, const LongMessage& message)
{
    MessageShapeRecord* record = FindShapeRecord(report, message);
    CountMessage(report, record, message);
    switch (report->form) {
        case AnalyzeTextForm:
            ShowHeldFrame(report);
            PrintTextMessage(report->out, message, record, FindMessageButton(report->buttons, message));
            break;
        case AnalyzeJsonForm:
            PrintJsonMessage(report->out, message, record, report->file,
                             FindMessageButton(report->buttons, message));
            break;
        case AnalyzeSimForm: AddSimMessage(report, message); break;
        case AnalyzeExportForm: CollectExportMessage(&report->exportItems, message); break;
        case AnalyzeHtmlForm: ShowHtmlMessage(report, message, record); break;
        default: break;  // --diff shows them at the end of the capture
    }
}

// HTML: the bytes before the end of the last event shown are drawn; they are
// dropped once they make up half of what is kept, so that dropping costs
// little per byte.
void ForgetShownBytes(AnalyzeReport* report, const std::vector<StreamEvent>& events)
{
    // The last event that is shown (a pending frame comes again, closed).
    int64_t end = report->recentStart;
    for (const StreamEvent& event : events) {
        if (event.kind == StreamFrameEvent) end = event.frame.end;
        if (event.kind == StreamMessageEvent) end = event.message.end;
        if (event.kind == StreamUnknownEvent) {
            end = event.unknown.start + static_cast<int64_t>(event.unknown.bytes.size());
        }
    }
    const int64_t drop = end - report->recentStart;
    if (drop <= 0 || drop * 2 < static_cast<int64_t>(report->recentBytes.size())) return;
    const int64_t kept = static_cast<int64_t>(report->recentBytes.size());
    const int64_t erased = drop < kept ? drop : kept;
    report->recentBytes.erase(report->recentBytes.begin(), report->recentBytes.begin() + erased);
    report->recentStart += erased;
}

}  // namespace

void BeginCaptureReport(AnalyzeReport* report, const std::string& name)
{
    ClearSummary(report);
    report->messages = 0;
    report->shapes.clear();
    report->frameHeld = false;
    for (int64_t& count : report->byteCounts) count = 0;
    report->recentBytes.clear();
    report->recentStart = 0;
    if (report->form == AnalyzeTextForm) PrintTextTitle(report->out, name);
    if (report->form == AnalyzeHtmlForm) {
        ++report->htmlCaptures;
        BeginHtmlCapture(report->out, name);
    }
}

void CountCaptureBytes(AnalyzeReport* report, const uint8_t* bytes, size_t count)
{
    for (size_t index = 0; index < count; ++index) ++report->byteCounts[bytes[index]];
    if (report->form == AnalyzeHtmlForm) {
        report->recentBytes.insert(report->recentBytes.end(), bytes, bytes + count);
    }
}

void ReportStreamEvents(AnalyzeReport* report, const std::vector<StreamEvent>& events)
{
    for (const StreamEvent& event : events) {
        switch (event.kind) {
            case StreamFrameEvent:
                CountFrame(report, event.frame);
                ShowFrame(report, event.frame);
                break;
            case StreamUnknownEvent:
                CountUnknown(report, event.unknown);
                ShowUnknown(report, event.unknown);
                break;
            case StreamMessageEvent: ShowMessage(report, event.message); break;
            case StreamFramePendingEvent:
                // Counted, and shown by the other forms, once it is closed.
                if (report->redrawFrames && report->form == AnalyzeTextForm) {
                    ShowPendingFrame(report, event.frame);
                }
                break;
            default: break;  // a kind of event this program does not show
        }
    }
    if (report->form == AnalyzeHtmlForm) ForgetShownBytes(report, events);
    if (report->live) std::fflush(report->out);
}

void EndCaptureReport(AnalyzeReport* report)
{
    switch (report->form) {
        case AnalyzeTextForm:
            ShowHeldFrame(report);
            EndOpenLine(report);
            PrintTextSummary(report->out, *report);
            break;
        case AnalyzeJsonForm: PrintJsonSummary(report->out, *report); break;
        case AnalyzeHtmlForm:
            ShowHeldFrame(report);
            EndHtmlCapture(report->out, *report);
            break;
        case AnalyzeHistogramForm:
            PrintHistogram(report->out, report->byteCounts, TerminalColumns());
            break;
        case AnalyzeDiffForm: PrintMessageDiff(report->out, *report); break;
        default: break;
    }
    std::fflush(report->out);
}

void EndReport(AnalyzeReport* report)
{
    if (report->form == AnalyzeSimForm) WriteSimItem(report);
    if (report->form == AnalyzeHtmlForm) EndHtmlPage(report->out);
    std::fflush(report->out);
}
