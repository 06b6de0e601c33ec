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

void ShowHeldFrame(AnalyzeReport* report)
{
    if (!report->frameHeld) return;
    PrintTextFrame(report->out, report->heldFrame, report->heldCount,
                   FindButton(report->buttons, report->heldFrame));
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

void ShowTextFrame(AnalyzeReport* report, const DecodedFrame& frame)
{
    if (report->live) {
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
        case AnalyzeTextForm: ShowTextFrame(report, frame); break;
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
        default: break;
    }
}

void ShowMessage(AnalyzeReport* report, const LongMessage& message)
{
    MessageShapeRecord* record = FindShapeRecord(report, message);
    CountMessage(report, record, message);
    switch (report->form) {
        case AnalyzeTextForm:
            ShowHeldFrame(report);
            PrintTextMessage(report->out, message, record);
            break;
        case AnalyzeJsonForm: PrintJsonMessage(report->out, message, record, report->file); break;
        case AnalyzeSimForm: AddSimMessage(report, message); break;
        case AnalyzeExportForm: CollectExportMessage(&report->exportItems, message); break;
        default: break;  // --diff shows them at the end of the capture
    }
}

}  // namespace

void BeginCaptureReport(AnalyzeReport* report, const std::string& name)
{
    ClearSummary(report);
    report->messages = 0;
    report->shapes.clear();
    report->frameHeld = false;
    for (int64_t& count : report->byteCounts) count = 0;
    if (report->form == AnalyzeTextForm) PrintTextTitle(report->out, name);
}

void CountCaptureBytes(AnalyzeReport* report, const uint8_t* bytes, size_t count)
{
    for (size_t index = 0; index < count; ++index) ++report->byteCounts[bytes[index]];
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
    std::fflush(report->out);
}
