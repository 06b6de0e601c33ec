// Long messages in every form: the text block, the JSON object, the
// irtick-sim item, and the --diff table of the messages of one shape with
// the closure that binds them.

#include "analyze_report.h"

#include <algorithm>
#include <cinttypes>

#include "analyze_options.h"

namespace {

// Bytes per line of a section in the text block (within 80 columns).
constexpr size_t kBytesPerTextLine = 16;
// Twelve spaces put section lines under the word 'message', after the ten-wide start and two
// spaces.
constexpr char kSectionIndent[] = "            ";
// Six spaces deeper than the section lines; continuation lines add three more to sit past the
// label.
constexpr char kBytesIndent[] = "                  ";
// A byte that differs between the messages of a shape, in --diff.
constexpr char kChangedMark = '*';

// How the sum or XOR is taken, in the text forms; indexed by ChecksumForm.
const char* const kFormWords[] = {"", ", negated", ", inverted"};

// Modulo 256 is called byte and any other modulo nibble. A form outside the three known values
// adds no words, so kFormWords is never indexed past its end. The 128-byte buffer truncates
// through snprintf.
std::string DescribeClosure(const ChecksumClosure& closure)
{
    char text[128];
    const bool knownForm = closure.form >= ChecksumPlain && closure.form <= ChecksumInverted;
    std::snprintf(text, sizeof text, "last %s: %s mod %d%s, %s first",
                  closure.modulo == 256 ? "byte" : "nibble",
                  DescribeChecksumOperation(closure.operation), static_cast<int>(closure.modulo),
                  knownForm ? kFormWords[closure.form] : "", closure.lsbFirst ? "lsb" : "msb");
    return text;
}

void PrintJsonClosure(FILE* out, const ChecksumSearch& search, int32_t scope)
{
    ChecksumClosure closure;
    // JSON null stands in for a scope without a closure, so every section keeps its slot in the
    // array.
    if (!FindSectionClosure(search, scope, &closure)) {
        std::fputs("null", out);
        return;
    }
    std::fprintf(out, "{\"operation\":\"%s\",\"modulo\":%d,\"in\":\"%s\",\"order\":\"%s\",\"form\":\"%s\"}",
                 DescribeChecksumOperation(closure.operation), static_cast<int>(closure.modulo),
                 closure.modulo == 256 ? "last byte" : "last nibble", closure.lsbFirst ? "lsb" : "msb",
                 DescribeChecksumForm(closure.form));
}

bool HasAnyClosure(const ChecksumSearch& search, int32_t sections)
{
    ChecksumClosure closure;
    // True at the first scope with a closure; when false, PrintJsonMessage writes null instead of
    // the checksum object.
    for (int32_t scope = kWholeMessage; scope < sections; ++scope) {
        if (FindSectionClosure(search, scope, &closure)) return true;
    }
    return false;
}

// One line per closure found: "checksum 1: last byte: ..." for a section,
// "checksum all: ..." for the whole message.
std::vector<std::string> DescribeClosures(const ChecksumSearch& search, int32_t sections)
{
    std::vector<std::string> lines;
    ChecksumClosure closure;
    // Scopes count from 0 but sections are numbered from 1 in the text; the whole-message line
    // comes last.
    for (int32_t scope = 0; scope < sections; ++scope) {
        if (!FindSectionClosure(search, scope, &closure)) continue;
        lines.push_back("checksum " + std::to_string(scope + 1) + ": " + DescribeClosure(closure));
    }
    if (FindSectionClosure(search, kWholeMessage, &closure)) {
        lines.push_back("checksum all: " + DescribeClosure(closure));
    }
    return lines;
}

int32_t TotalBits(const LongMessage& message)
{
    size_t bits = 0;
    // The bit strings' lengths are summed across sections and narrowed to int32_t for printing.
    for (const MessageSection& section : message.sections) bits += section.bits.size();
    return static_cast<int32_t>(bits);
}

void PrintTextBytes(FILE* out, const char* label, const std::string& bits, bool lsbFirst)
{
    // "AB CD ...": each byte's two digits at 3 * index, gathered into lines
    // and written at once (a stream call per byte costs more than the rest
    // of the line).
    const std::string text = FormatSectionBytes(bits, lsbFirst);
    // Two hex digits per byte with single spaces means n bytes take 3n - 1 characters, so (size +
    // 1) / 3 gives n: 'AB CD' has 5 characters, count 2.
    const size_t count = (text.size() + 1) / 3;
    std::string lines = std::string(kBytesIndent) + label;
    for (size_t index = 0; index < count; ++index) {
        // Every 16 bytes a new line starts; the three spaces stand for the label, so later bytes
        // line up under the first.
        if (index > 0 && index % kBytesPerTextLine == 0) lines.append("\n").append(kBytesIndent).append("   ");
        lines += ' ';
        lines.append(text, 3 * index, 2);
    }
    lines += '\n';
    std::fwrite(lines.data(), 1, lines.size(), out);
}

// Sets *changed[k] for each bit that differs from the shape's first message.
void NoteChangedBits(MessageShapeRecord* record, const LongMessage& message)
{
    // The indexing needs message to have record's shape, one bit count per section, as changedBits
    // is sized from it. FindShapeRecord ensures this by matching MessageShape. A flag once set
    // stays set, and the comparison is with the first message only. Example: 0101, 0111, 0101
    // marks bit 2 at the second message.
    const LongMessage& first = record->firstMessage;
    for (size_t section = 0; section < message.sections.size(); ++section) {
        const std::string& bits = message.sections[section].bits;
        const std::string& firstBits = first.sections[section].bits;
        for (size_t bit = 0; bit < bits.size(); ++bit) {
            if (bits[bit] != firstBits[bit]) record->changedBits[section][bit] = true;
        }
    }
}

// "3, 5-7, 40-47": the changed positions of one section.
std::string DescribeBitPositions(const std::vector<bool>& changed)
{
    std::string text;
    // Flags set at 3, 5, 6 and 7 give '3, 5-7'; a run becomes 'a-b', a single flag 'a', with
    // positions counted from 0. No flag at all gives 'none'.
    for (size_t bit = 0; bit < changed.size();) {
        if (!changed[bit]) {
            ++bit;
            continue;
        }
        size_t last = bit;
        while (last + 1 < changed.size() && changed[last + 1]) ++last;
        if (!text.empty()) text += ", ";
        text += std::to_string(bit);
        if (last > bit) text += "-" + std::to_string(last);
        bit = last + 1;
    }
    return text.empty() ? "none" : text;
}

}  // namespace

MessageShapeRecord* FindShapeRecord(AnalyzeReport* report, const LongMessage& message)
{
    // Shapes match only when every section's bit count is equal; a new shape keeps its first
    // message as the reference for changed bits.
    const std::vector<int32_t> shape = MessageShape(message);
    for (MessageShapeRecord& record : report->shapes) {
        if (record.shape == shape) return &record;
    }
    // Past kMostMessageShapes distinct shapes, null is returned and the message gets no checksum
    // search or diff rows. The pointer returned points into report->shapes, so it holds only until
    // the next shape is added.
    if (report->shapes.size() >= kMostMessageShapes) return nullptr;
    report->shapes.emplace_back();
    MessageShapeRecord& record = report->shapes.back();
    record.shape = shape;
    record.firstMessage = message;
    for (int32_t bits : shape) record.changedBits.emplace_back(static_cast<size_t>(bits), false);
    return &record;
}

void CountMessage(AnalyzeReport* report, MessageShapeRecord* record, const LongMessage& message)
{
    // Every message is counted here, also one without a record; only recorded ones feed the
    // checksum search and the changed bits.
    ++report->messages;
    if (record == nullptr) return;
    AddChecksumMessage(&record->checksum, message);
    NoteChangedBits(record, message);
    ++record->count;
    // The --diff table, also at the top of the --html page.
    const bool tabled = report->form == AnalyzeDiffForm || report->form == AnalyzeHtmlForm;
    // record->count goes on after lines reaches kMostDiffLines; the difference is the '... more'
    // line of the table.
    if (tabled && record->lines.size() < kMostDiffLines) {
        record->lines.push_back(message);
    }
}

void PrintTextMessage(FILE* out, const LongMessage& message, const MessageShapeRecord* record,
                      const RemoteButton* button)
{
    const size_t sections = message.sections.size();
    // 'section' takes a plural s unless there is exactly one.
    std::fprintf(out, "%10" PRId64 "  %-9s  %d section%s, %d bits", message.start, "message",
                 static_cast<int>(sections),
                 sections == 1 ? "" : "s", static_cast<int>(TotalBits(message)));
    if (button != nullptr) std::fprintf(out, "  [%s]", button->name.c_str());
    std::fputc('\n', out);
    for (const MessageSection& section : message.sections) {
        std::fprintf(out, "%s%" PRId64 ": ", kSectionIndent, section.start);
        // A leader of zero or less prints as 'no leader'; the JSON form writes null for the same
        // case.
        if (section.leaderMicroseconds > 0) {
            std::fprintf(out, "leader %d us, ", static_cast<int>(section.leaderMicroseconds));
        } else {
            std::fputs("no leader, ", out);
        }
        std::fprintf(out, "0 = %d us, 1 = %d us, %d bits\n", static_cast<int>(section.zeroMicroseconds),
                     static_cast<int>(section.oneMicroseconds), static_cast<int>(section.bits.size()));
        PrintTextBytes(out, "lsb", section.bits, true);
        PrintTextBytes(out, "msb", section.bits, false);
    }
    // Closures need a shape record; without one only the sections are printed.
    if (record == nullptr) return;
    for (const std::string& line : DescribeClosures(record->checksum, static_cast<int32_t>(sections))) {
        std::fprintf(out, "%s%s\n", kSectionIndent, line.c_str());
    }
}

void PrintJsonMessage(FILE* out, const LongMessage& message, const MessageShapeRecord* record,
                      const std::string& file, const RemoteButton* button)
{
    std::fprintf(out, "{\"type\":\"message\",\"start\":%" PRId64 ",\"sections\":[", message.start);
    for (size_t index = 0; index < message.sections.size(); ++index) {
        const MessageSection& section = message.sections[index];
        // The first section object takes no leading comma. Each carries the raw bitstring and both
        // byte packings.
        std::fprintf(out, "%s{\"start\":%" PRId64 ",\"leader_us\":", index == 0 ? "" : ",", section.start);
        if (section.leaderMicroseconds > 0) {
            std::fprintf(out, "%d", static_cast<int>(section.leaderMicroseconds));
        } else {
            std::fputs("null", out);
        }
        std::fprintf(out, ",\"zero_us\":%d,\"one_us\":%d,\"bits\":%d,\"bitstring\":\"%s\",\"lsb\":\"%s\",\"msb\":\"%s\"}",
                     static_cast<int>(section.zeroMicroseconds), static_cast<int>(section.oneMicroseconds),
                     static_cast<int>(section.bits.size()), section.bits.c_str(), FormatSectionBytes(section.bits, true).c_str(),
                     FormatSectionBytes(section.bits, false).c_str());
    }
    std::fputs("],\"checksum\":", out);
    const int32_t sections = static_cast<int32_t>(message.sections.size());
    // checksum is null both when the shape was not recorded and when no scope has a closure.
    // Otherwise 'sections' has one entry per section, null where none was found, and 'message'
    // holds the whole-message closure.
    if (record == nullptr || !HasAnyClosure(record->checksum, sections)) {
        std::fputs("null", out);
    } else {
        std::fprintf(out, "{\"messages\":%" PRId64 ",\"sections\":[", record->checksum.messages);
        for (int32_t scope = 0; scope < sections; ++scope) {
            if (scope > 0) std::fputc(',', out);
            PrintJsonClosure(out, record->checksum, scope);
        }
        std::fputs("],\"message\":", out);
        PrintJsonClosure(out, record->checksum, kWholeMessage);
        std::fputc('}', out);
    }
    PrintJsonFile(out, file);
    // Only with --remote, after the keys that scripts already read.
    if (button != nullptr) {
        std::fputs(",\"button\":", out);
        PrintJsonString(out, button->name);
    }
    std::fputs("}\n", out);
}

// Each section's leader and bits at its own periods, the values between
// sections as they were measured: the replay reads the same bits.
std::string FormMessageSimItem(const LongMessage& message)
{
    std::string item = "us:";
    bool first = true;
    // Values are joined by commas after 'us:', with none before the first.
    const auto append = [&item, &first](int64_t microseconds) {
        if (!first) item += ',';
        item += std::to_string(microseconds);
        first = false;
    };
    for (size_t index = 0; index < message.sections.size(); ++index) {
        const MessageSection& section = message.sections[index];
        // The gaps before section k come from gapTicks[k - 1], each byte unwrapped and scaled by
        // kTickMicroseconds. A boundary without an entry gets no gap. Example: leader 4000, zero
        // 500, one 1500 and bits '10' add 4000,1500,500.
        if (index > 0 && index - 1 < message.gapTicks.size()) {
            for (uint8_t gap : message.gapTicks[index - 1]) {
                append(static_cast<int64_t>(UnwrapIntervalByte(gap)) * kTickMicroseconds);
            }
        }
        if (section.leaderMicroseconds > 0) append(section.leaderMicroseconds);
        for (char bit : section.bits) append(bit == '1' ? section.oneMicroseconds : section.zeroMicroseconds);
    }
    return item;
}

void PrintMessageDiff(FILE* out, const AnalyzeReport& report)
{
    for (const MessageShapeRecord& record : report.shapes) {
        // Per shape the table shows a header of section bit counts, one row per stored message, a
        // '... more' line, the changing bit positions and the checksum lines.
        std::fprintf(out, "shape:");
        for (size_t index = 0; index < record.shape.size(); ++index) {
            std::fprintf(out, "%s%d", index == 0 ? " " : " + ", static_cast<int>(record.shape[index]));
        }
        std::fprintf(out, " bits, %" PRId64 " message%s (bytes lsb first; %c: differs between them)\n",
                     record.count, record.count == 1 ? "" : "s", kChangedMark);
        for (const LongMessage& message : record.lines) {
            std::fprintf(out, "%10" PRId64 " ", message.start);
            for (size_t section = 0; section < message.sections.size(); ++section) {
                if (section > 0) std::fputs(" |", out);
                // Bytes are packed lsb first, as the header says. Each byte's mark looks at its
                // eight bit positions, cut at the section end for a last partial byte.
                const std::vector<uint32_t> bytes = SectionByteValues(message.sections[section].bits, true);
                const std::vector<bool>& changed = record.changedBits[section];
                for (size_t byte = 0; byte < bytes.size(); ++byte) {
                    // Example: a 20-bit section has three bytes, and byte 2 covers bits 16 to 19,
                    // as last is min(20, 24).
                    const size_t last = std::min(changed.size(), 8 * byte + 8);
                    const bool differs = std::find(changed.begin() + static_cast<std::ptrdiff_t>(8 * byte),
                                                   changed.begin() + static_cast<std::ptrdiff_t>(last),
                                                   true) != changed.begin() + static_cast<std::ptrdiff_t>(last);
                    // A byte that changed in any of the shape's messages is marked in every row,
                    // not only where it differs from the first.
                    std::fprintf(out, " %c%02X", differs ? kChangedMark : ' ', static_cast<unsigned>(bytes[byte]));
                }
            }
            std::fputc('\n', out);
        }
        // Only messages beyond the stored rows are counted in the '... more' line.
        if (record.count > static_cast<int64_t>(record.lines.size())) {
            std::fprintf(out, "  ... %" PRId64 " more\n", record.count - static_cast<int64_t>(record.lines.size()));
        }
        for (size_t section = 0; section < record.shape.size(); ++section) {
            // The section number is added only when the shape has more than one section; the
            // temporary string lives until the fprintf call ends.
            std::fprintf(out, "  bits that change%s: %s\n",
                         record.shape.size() > 1 ? (" in section " + std::to_string(section + 1)).c_str() : "",
                         DescribeBitPositions(record.changedBits[section]).c_str());
        }
        const std::vector<std::string> closures =
            DescribeClosures(record.checksum, static_cast<int32_t>(record.shape.size()));
        // A shape without a closure in any scope still gets a checksum line, so every block has
        // one.
        if (closures.empty()) std::fputs("  checksum: none found\n", out);
        for (const std::string& line : closures) std::fprintf(out, "  %s\n", line.c_str());
        std::fputc('\n', out);
    }
}
