// The --json form: JSON Lines, one object per frame and per unknown run,
// then one summary object per capture; an error object stands for a
// capture that could not be read.  Keys and their order are a contract
// with the scripts that parse them: no key is moved; the keys of some
// protocols come after the common ones, and "file" comes last.

#include "analyze_report.h"

#include <cinttypes>
#include <cmath>

namespace {

// address, command and toggle: an integer, or null for kNoValue.
void PrintJsonValue(FILE* out, int32_t value)
{
    if (value == kNoValue) {
        std::fputs("null", out);
    } else {
        std::fprintf(out, "%d", static_cast<int>(value));
    }
}

// One decimal; a value that is no finite number would make the line
// unparsable, and a deviation is never negative.
double JsonPercent(double percent)
{
    if (!std::isfinite(percent) || percent < 0) return 0;
    return percent;
}

// The length of the valid UTF-8 sequence at text[at], or 0 for none (a
// stray continuation byte, a cut or overlong sequence, a surrogate, a
// value above U+10FFFF).
size_t Utf8SequenceLength(const std::string& text, size_t at)
{
    const auto byte = [&](size_t index) { return static_cast<unsigned char>(text[index]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    uint32_t value = 0;
    uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1Fu, lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0Fu, lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07u, lowest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size()) return 0;
    for (size_t index = 1; index < length; ++index) {
        if ((byte(at + index) & 0xC0u) != 0x80u) return 0;
        value = (value << 6) | (byte(at + index) & 0x3Fu);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    return (value < lowest || value > 0x10FFFF || surrogate) ? 0 : length;
}

// The escapes JSON has a short form for.
struct JsonEscape {
    char character;
    const char* text;
};

const JsonEscape kJsonEscapes[] = {
    {'"', "\\\""}, {'\\', "\\\\"}, {'\b', "\\b"}, {'\f', "\\f"},
    {'\n', "\\n"}, {'\r', "\\r"},    {'\t', "\\t"},
};

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
constexpr char kReplacementCharacter[] = "\\ufffd";

void PrintJsonCharacter(FILE* out, char character)
{
    for (const JsonEscape& escape : kJsonEscapes) {
        if (escape.character == character) {
            std::fputs(escape.text, out);
            return;
        }
    }
    const auto code = static_cast<unsigned char>(character);
    if (code < kFirstPrintable || code == kDelete) {
        std::fprintf(out, "\\u%04x", static_cast<unsigned>(code));
    } else {
        std::fputc(character, out);
    }
}

// The keys that only some protocols' frames have, after the common ones:
// Sony's unmeasured last bit and Sony 20's extended bits, Kaseikyo's
// vendor and id, LG's and Kaseikyo's closing check.
void PrintJsonFrameFields(FILE* out, const DecodedFrame& frame)
{
    if (frame.unmeasuredBits > 0) {
        std::fprintf(out, ",\"unmeasured_bits\":%d", static_cast<int>(frame.unmeasuredBits));
    }
    if (frame.extended != kNoValue) std::fprintf(out, ",\"extended\":%d", static_cast<int>(frame.extended));
    if (frame.vendor != kNoValue) std::fprintf(out, ",\"vendor\":%d", static_cast<int>(frame.vendor));
    if (frame.id != kNoValue) std::fprintf(out, ",\"id\":%d", static_cast<int>(frame.id));
    if (frame.checksumOk != kNoValue) {
        std::fprintf(out, ",\"checksum_ok\":%s", frame.checksumOk != 0 ? "true" : "false");
    }
}

}  // namespace

void PrintJsonFile(FILE* out, const std::string& file)
{
    std::fputs(",\"file\":", out);
    if (file.empty()) {
        std::fputs("null", out);
    } else {
        PrintJsonString(out, file);
    }
}

void PrintJsonString(FILE* out, const std::string& text)
{
    std::fputc('"', out);
    for (size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            PrintJsonCharacter(out, text[at]);
            ++at;
            continue;
        }
        const size_t length = Utf8SequenceLength(text, at);
        if (length == 0) {
            std::fputs(kReplacementCharacter, out);
            ++at;
            continue;
        }
        std::fwrite(text.data() + at, 1, length, out);
        at += length;
    }
    std::fputc('"', out);
}

void PrintJsonFrame(FILE* out, const DecodedFrame& frame, const std::string& file,
                    const RemoteButton* button)
{
    std::fprintf(out, "{\"type\":\"frame\",\"start\":%" PRId64 ",\"protocol\":\"%s\",\"bits\":%d,"
                      "\"data\":\"%s\",\"address\":",
                 frame.start, ProtocolName(frame.protocol), static_cast<int>(frame.bits),
                 FormatFrameData(frame).c_str());
    PrintJsonValue(out, frame.address);
    std::fputs(",\"command\":", out);
    PrintJsonValue(out, frame.command);
    std::fprintf(out, ",\"repeats\":%" PRId64 ",\"toggle\":", frame.repeats);
    PrintJsonValue(out, frame.toggle);
    std::fprintf(out, ",\"error_pct\":%.1f", JsonPercent(frame.errorPercent));
    PrintJsonFrameFields(out, frame);
    PrintJsonFile(out, file);
    // Only with --remote, after the keys that scripts already read.
    if (button != nullptr) {
        std::fputs(",\"button\":", out);
        PrintJsonString(out, button->name);
    }
    std::fputs("}\n", out);
}

void PrintJsonUnknown(FILE* out, const UnknownRun& run, const std::string& file)
{
    std::fprintf(out, "{\"type\":\"unknown\",\"start\":%" PRId64 ",\"intervals_us\":[", run.start);
    std::string intervals;
    for (size_t index = 0; index < run.bytes.size(); ++index) {
        if (index > 0) intervals += ',';
        AppendIntervalText(&intervals, run.bytes[index], 0);
    }
    intervals += ']';
    std::fputs(intervals.c_str(), out);
    PrintJsonFile(out, file);
    std::fputs("}\n", out);
}

void PrintJsonSummary(FILE* out, const AnalyzeReport& report)
{
    std::fprintf(out, "{\"type\":\"summary\",\"frames\":%" PRId64 ",\"unknown\":%" PRId64
                      ",\"codes\":[",
                 report.frames, report.unknownRuns);
    bool first = true;
    for (const CodeCount& code : report.codes) {
        DecodedFrame frame;
        frame.protocol = code.protocol;
        frame.bits = code.bits;
        frame.data = code.data;
        std::fprintf(out, "%s{\"protocol\":\"%s\",\"address\":", first ? "" : ",",
                     ProtocolName(code.protocol));
        PrintJsonValue(out, code.address);
        std::fputs(",\"command\":", out);
        PrintJsonValue(out, code.command);
        std::fprintf(out, ",\"data\":\"%s\",\"count\":%" PRId64 "}", FormatFrameData(frame).c_str(),
                     code.count);
        first = false;
    }
    std::fputc(']', out);
    PrintJsonFile(out, report.file);
    std::fputs("}\n", out);
}

void PrintJsonError(FILE* out, const std::string& file, const std::string& message)
{
    std::fputs("{\"type\":\"error\",\"file\":", out);
    PrintJsonString(out, file);
    std::fputs(",\"message\":", out);
    PrintJsonString(out, message);
    std::fputs("}\n", out);
}
