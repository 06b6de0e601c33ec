// The text form: a title per capture, one line per press, the unknown runs
// with their intervals, then the summary table and the closing hint.
// Columns are fixed, so that the lines of a capture line up and scripts
// that cut columns keep working.

#include "analyze_report.h"

#include <cinttypes>

namespace {

constexpr char kFrameHeading[] =
    "    offset  protocol   bits  address  command  toggle  data          repeats  error\n";
constexpr char kCodeHeading[] = "  protocol   bits  address  command  data          count\n";
constexpr char kNoValueText[] = "-";
// Intervals of an unknown run per line (the line stays within 80
// columns), and the indent of the lines after the first (under the first
// interval).
constexpr size_t kIntervalsPerLine = 9;
constexpr char kIntervalIndent[] = "                      ";
constexpr size_t kIntervalWidth = 5;

// A value in at least `digits` hexadecimal digits (more when it needs
// them: an NEC address above 0xFF shows all four), or "-".
std::string FormatHexField(int32_t value, int32_t digits)
{
    if (value == kNoValue) return kNoValueText;
    char text[16];
    std::snprintf(text, sizeof text, "%0*" PRIX32, static_cast<int>(digits),
                  static_cast<uint32_t>(value));
    return text;
}

std::string FormatToggle(int32_t toggle)
{
    if (toggle == kNoValue) return kNoValueText;
    return std::to_string(toggle);
}

// The article before a number read out in English: "an" where it is
// spoken with a vowel first (8, 11, 18, 80-89, 800-899 and the thousands
// and millions that start so: "an 8000 us leader", "an 11520 us leader").
const char* ArticleBefore(int64_t number)
{
    constexpr int64_t kThousand = 1000;
    int64_t leading = number;
    while (leading >= kThousand) leading /= kThousand;
    const bool eight = leading == 8 || (leading >= 80 && leading <= 89) ||
                       (leading >= 800 && leading <= 899);
    return (eight || leading == 11 || leading == 18) ? "an" : "a";
}

// The control characters that have a letter of their own.
struct NamedControl {
    char character;
    const char* shown;
};
const NamedControl kNamedControls[] = {{'\n', "\\n"}, {'\r', "\\r"}, {'\t', "\\t"}};
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

const char* PluralS(int64_t count)
{
    return count == 1 ? "" : "s";
}

}  // namespace

void PrintTextFrameFields(FILE* out, const DecodedFrame& frame, int64_t count)
{
    const FieldDigits digits = ProtocolFieldDigits(frame.protocol);
    std::fprintf(out, "%10" PRId64 "  %-9s  %4d  %-7s  %-7s  %-6s  %-12s  %7" PRId64 "  %4.1f%%",
                 frame.start, ProtocolName(frame.protocol), static_cast<int>(frame.bits),
                 FormatHexField(frame.address, digits.address).c_str(),
                 FormatHexField(frame.command, digits.command).c_str(),
                 FormatToggle(frame.toggle).c_str(), FormatFrameData(frame).c_str(),
                 frame.repeats, frame.errorPercent);
    if (count > 1) std::fprintf(out, "  x%" PRId64, count);
    // Sony's last bit runs into the pause: its 0 in the data is no measurement.
    if (frame.unmeasuredBits > 0) std::fprintf(out, "  last bit unknown");
}


std::string EscapeFileName(const std::string& name)
{
    std::string shown;
    for (const char character : name) {
        const unsigned char byte = static_cast<unsigned char>(character);
        if (byte >= kFirstPrintable && byte != kDelete) {
            shown += character;
            continue;
        }
        const char* named = nullptr;
        for (const NamedControl& control : kNamedControls) {
            if (control.character == character) named = control.shown;
        }
        if (named != nullptr) {
            shown += named;
            continue;
        }
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
        shown += escaped;
    }
    return shown;
}

void PrintTextTitle(FILE* out, const std::string& name)
{
    std::fprintf(out, "%s\n", EscapeFileName(name).c_str());
    PrintTextFrameHeading(out);
}

void PrintTextFrameHeading(FILE* out)
{
    std::fputs(kFrameHeading, out);
}

void PrintTextFrame(FILE* out, const DecodedFrame& frame, int64_t count, const RemoteButton* button)
{
    PrintTextFrameFields(out, frame, count);
    if (button != nullptr) std::fprintf(out, "  [%s]", button->name.c_str());
    std::fputc('\n', out);
}

void RedrawTextFrame(FILE* out, const DecodedFrame& frame, bool lineEnd, const RemoteButton* button)
{
    std::fputc('\r', out);
    PrintTextFrameFields(out, frame, 1);
    if (button != nullptr) std::fprintf(out, "  [%s]", button->name.c_str());
    if (lineEnd) std::fputc('\n', out);
}

void PrintTextUnknown(FILE* out, const UnknownRun& run)
{
    std::fprintf(out, "%10" PRId64 "  %-9s ", run.start, "unknown");
    std::string line;
    for (size_t index = 0; index < run.bytes.size(); ++index) {
        if (index > 0 && index % kIntervalsPerLine == 0) {
            line += '\n';
            line += kIntervalIndent;
        }
        line += ' ';
        AppendIntervalText(&line, run.bytes[index], kIntervalWidth);
    }
    line += " us\n";
    std::fputs(line.c_str(), out);
}

std::string DescribeUnknownHint(const UnknownHint& hint)
{
    char text[128];
    switch (hint.shape) {
        case UnknownPulseDistance:
            if (hint.leaderMicroseconds > 0) {
                std::snprintf(text, sizeof text, "pulse distance with %d bits after %s %d us leader",
                              static_cast<int>(hint.bits), ArticleBefore(hint.leaderMicroseconds),
                              static_cast<int>(hint.leaderMicroseconds));
            } else {
                std::snprintf(text, sizeof text, "pulse distance with %d bits, no leader",
                              static_cast<int>(hint.bits));
            }
            return text;
        case UnknownBiPhase:
            std::snprintf(text, sizeof text, "bi-phase with a half-bit time of %d us",
                          static_cast<int>(hint.halfBitMicroseconds));
            return text;
        case UnknownTooShort: return "too short to tell";
        default: return "no regular shape";
    }
}

void PrintTextSummary(FILE* out, const AnalyzeReport& report)
{
    std::fprintf(out, "summary: %" PRId64 " frame%s, %" PRId64 " unknown run%s\n", report.frames,
                 PluralS(report.frames), report.unknownRuns, PluralS(report.unknownRuns));
    if (!report.codes.empty()) std::fputs(kCodeHeading, out);
    for (const CodeCount& code : report.codes) {
        DecodedFrame frame;
        frame.protocol = code.protocol;
        frame.bits = code.bits;
        frame.data = code.data;
        const FieldDigits digits = ProtocolFieldDigits(code.protocol);
        std::fprintf(out, "  %-9s  %4d  %-7s  %-7s  %-12s  %5" PRId64 "\n", ProtocolName(code.protocol),
                     static_cast<int>(code.bits),
                     FormatHexField(code.address, digits.address).c_str(),
                     FormatHexField(code.command, digits.command).c_str(),
                     FormatFrameData(frame).c_str(), code.count);
    }
    if (report.messages > 0) {
        std::fprintf(out, "messages: %" PRId64 "\n", report.messages);
    }
    for (const HintCount& counted : report.hints) {
        std::fprintf(out, "hint: %" PRId64 " unknown run%s: %s\n", counted.count,
                     PluralS(counted.count), DescribeUnknownHint(counted.hint).c_str());
    }
    // An empty line before the next capture's title.
    std::fputc('\n', out);
}
