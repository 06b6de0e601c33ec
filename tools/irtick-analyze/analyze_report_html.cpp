// The --html form: one self-contained page (its style inline, no script,
// nothing fetched) with a section per capture: its summary table of codes
// and its interval histogram at the top, then a row per press, each with
// its timing diagram (analyze_html_diagram.cpp).  Rows are <details>
// elements, open, so that any can be folded away; the browser lays out only
// the rows in view, so 10,000 presses stay quick.
//
// The rows are written as they come and the summary at the capture's end;
// the section is a flex column that shows the summary first, so the page
// needs no buffering however long the capture is.

#include "analyze_report.h"

#include <cinttypes>

namespace {

constexpr char kPageHead[] =
    "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width\">\n"
    "<title>irtick-analyze report</title>\n<style>\n"
    "body{font:14px/1.4 system-ui,sans-serif;margin:16px;max-width:1240px;color:#222;"
    "background:#fff}\n"
    "h1{font-size:20px;margin:0 0 8px}h2{font-size:17px;margin:24px 0 4px}"
    "h3{font-size:15px;margin:12px 0 4px}\n"
    "pre,summary{font:13px/1.35 monospace}pre{margin:4px 0}\n"
    ".c{display:flex;flex-direction:column}.c>h2{order:-2}.c>.top{order:-1}\n"
    ".r{border-top:1px solid #ddd;padding:3px 0;content-visibility:auto;"
    "contain-intrinsic-size:auto 120px}\n"
    "summary{white-space:pre;cursor:pointer}summary.h{font:bold 15px system-ui,sans-serif;"
    "margin:12px 0 4px}\n"
    ".pr{font-weight:bold}.hint{color:#555;font-family:sans-serif}\n"
    "svg{display:block;margin:2px 0}.g{fill:none}\n"
    ".m{fill:#c0392b}.n{fill:#333}.a{stroke:#888;fill:none}.q{stroke:#1a5fb4;"
    "stroke-dasharray:3 3}\n"
    ".b{font:11px monospace;text-anchor:middle}.y{font:bold 11px monospace;"
    "text-anchor:middle;fill:#1a5fb4}\n"
    ".l{font:11px sans-serif;text-anchor:middle;fill:#444}.p{font:italic 11px sans-serif;"
    "text-anchor:middle;fill:#888}\n"
    ".k{font:9px sans-serif;text-anchor:middle;fill:#888}.r{font:10px sans-serif;fill:#1a5fb4}\n"
    ".x{background:#ffd54f}\n"
    ".legend{color:#444;max-width:1160px}\n"
    "</style></head><body>\n";

constexpr char kLegend[] =
    "<div class=\"legend\"><p>Each diagram draws a press's bursts on a time axis (ms), every "
    "burst at its measured start. The receiver measures only from one burst's start to the "
    "next, not how long a burst lasts: where the protocol is known, a burst is drawn "
    "<svg width=\"26\" height=\"14\" style=\"display:inline\"><path class=\"m\" "
    "d=\"M2 1h12v12h-12z\"/></svg> as that protocol's nominal mark (a bit's mark, also for the "
    "leader); otherwise "
    "<svg width=\"12\" height=\"14\" style=\"display:inline\"><path class=\"n\" "
    "d=\"M5 1h1.2v12h-1.2z\"/></svg> as a thin line. Above the axis: the leader, repeat "
    "frames and pauses (a pause is drawn short: the counter wraps every 16.4 ms, so its length "
    "is not known); below it: each bit's value and, under the bits, the bytes they make "
    "(pulse distance: from the first bit; RC5 and RC6: fields aligned to the last bit). "
    "Identical presses one after the other are one row with their count (x2, x3, ...), "
    "as in the text form.</p></div>\n";

// Bytes of long messages: 8 bits each, the first as the lowest.
constexpr size_t kBitsPerHighlightedByte = 8;

constexpr char kPageEnd[] = "</body></html>\n";

void PrintEscaped(FILE* out, const std::string& text)
{
    for (const char character : text) {
        switch (character) {
            case '&': std::fputs("&amp;", out); break;
            case '<': std::fputs("&lt;", out); break;
            case '>': std::fputs("&gt;", out); break;
            case '"': std::fputs("&quot;", out); break;
            default: std::fputc(character, out); break;
        }
    }
}

}  // namespace

void BeginHtmlPage(FILE* out, const std::vector<std::string>& captures)
{
    std::fputs(kPageHead, out);
    std::fputs("<h1>irtick-analyze report</h1>\n<p>Captures:", out);
    for (size_t index = 0; index < captures.size(); ++index) {
        std::fputs(index == 0 ? " " : ", ", out);
        std::fputs("<code>", out);
        PrintEscaped(out, captures[index]);
        std::fputs("</code>", out);
    }
    std::fputs("</p>\n", out);
    std::fputs(kLegend, out);
}

void BeginHtmlCapture(FILE* out, const std::string& name)
{
    std::fputs("<section class=\"c\"><h2>", out);
    PrintEscaped(out, name);
    std::fputs("</h2>\n<pre>", out);
    PrintTextFrameHeading(out);
    std::fputs("</pre>\n", out);
}

void PrintHtmlPress(FILE* out, const DecodedFrame& frame, int64_t count, const std::string& diagram,
                    const RemoteButton* button)
{
    std::fputs("<details class=\"r\" open><summary>", out);
    PrintTextFrameFields(out, frame, count);
    if (button != nullptr) {
        std::fputs("  <b class=\"btn\">[", out);
        PrintEscaped(out, button->name);
        std::fputs("]</b>", out);
    }
    std::fputs("\n</summary>", out);
    std::fputs(diagram.c_str(), out);
    std::fputs("</details>\n", out);
}

void PrintHtmlUnknown(FILE* out, const UnknownRun& run, const std::string& diagram)
{
    std::fprintf(out, "<details class=\"r\" open><summary>%10" PRId64 "  %-9s  %llu interval%s%s  "
                      "<span class=\"hint\">",
                 run.start, "unknown", static_cast<unsigned long long>(run.bytes.size()),
                 run.bytes.size() == 1 ? "" : "s",
                 run.continued ? ", continued" : "");
    PrintEscaped(out, DescribeUnknownHint(ClassifyUnknownRun(run)));
    std::fputs("</span>\n</summary>", out);
    std::fputs(diagram.c_str(), out);
    std::fputs("</details>\n", out);
}

void PrintHtmlMessage(FILE* out, const LongMessage& message, const MessageShapeRecord* record,
                      const std::string& diagram, const RemoteButton* button)
{
    size_t bits = 0;
    for (const MessageSection& section : message.sections) bits += section.bits.size();
    std::fprintf(out, "<details class=\"r\" open><summary>%10" PRId64 "  %-9s  %d section%s, %d bits\n"
                      "</summary>",
                 message.start, "message", static_cast<int>(message.sections.size()),
                 message.sections.size() == 1 ? "" : "s", static_cast<int>(bits));
    std::fputs(diagram.c_str(), out);
    // The text form's block: each section's periods and bytes, the checksum.
    std::fputs("<pre>", out);
    PrintTextMessage(out, message, record, button);
    std::fputs("</pre></details>\n", out);
}

namespace {

// The bytes (lsb first, 8 bits each) of each shape's sections in which
// --diff finds bits changing, highlighted through their class.
void PrintChangedByteStyle(FILE* out, const AnalyzeReport& report)
{
    std::string rules;
    for (size_t shape = 0; shape < report.shapes.size(); ++shape) {
        const std::string prefix =
            HtmlMessageByteClass(report.htmlCaptures, static_cast<int32_t>(shape));
        const std::vector<std::vector<bool>>& changed = report.shapes[shape].changedBits;
        for (size_t section = 0; section < changed.size(); ++section) {
            for (size_t bit = 0; bit < changed[section].size(); ++bit) {
                if (!changed[section][bit]) continue;
                const size_t byte = bit / kBitsPerHighlightedByte;
                if (!rules.empty()) rules += ',';
                rules += "rect." + prefix + std::to_string(section) + "_" + std::to_string(byte);
                bit = (byte + 1) * kBitsPerHighlightedByte - 1;  // the byte's next bits add nothing
            }
        }
    }
    if (rules.empty()) return;
    std::fprintf(out, "<style>%s{fill:#ffd54f}</style>\n", rules.c_str());
}

}  // namespace

void EndHtmlCapture(FILE* out, const AnalyzeReport& report)
{
    std::fputs("<div class=\"top\"><details open><summary class=\"h\">Summary</summary><pre>", out);
    PrintTextSummary(out, report);
    std::fputs("</pre></details>", out);
    if (!report.shapes.empty()) {
        // --diff's findings: per shape the bits that change and the checksum.
        std::fputs("<details open><summary class=\"h\">Long messages (changing bytes "
                   "<span class=\"x\">highlighted</span> in the rows)</summary><pre>", out);
        PrintMessageDiff(out, report);
        std::fputs("</pre></details>", out);
        PrintChangedByteStyle(out, report);
    }
    std::fputs("<h3>Intervals</h3>", out);
    const std::string histogram = DrawHistogramSvg(report.byteCounts, report.codes);
    std::fputs(histogram.empty() ? "<p>no intervals</p>" : histogram.c_str(), out);
    std::fputs("<h3>Presses</h3></div></section>\n", out);
}

void EndHtmlPage(FILE* out)
{
    std::fputs(kPageEnd, out);
}
