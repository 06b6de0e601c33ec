// irtick-analyze's output forms on hand-made frames and unknown runs: the
// JSON schema (parsed back), the text lines and the histogram.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analyze_cli_json.h"
#include "analyze_cli_records.h"
#include "analyze_options.h"
#include "analyze_report.h"

namespace {

// The keys of a frame object in the order the schema prints them; tests compare them with KeysOf,
// so the order counts.
const std::vector<std::string> kFrameKeys = {"type",    "start",   "protocol", "bits",
                                             "data",    "address", "command",  "repeats",
                                             "toggle",  "error_pct", "file"};

}  // namespace

TEST(AnalyzeCliJson, FrameObjectsHaveTheSchemaKeysInOrderWithNullsAndOneDecimal)
{
    // MakeFrame here takes protocol, bits, data, address, command and start; kNoValue as the
    // command must come out as JSON null, and 17 as the frame's start.
    DecodedFrame nec = MakeFrame(ProtocolNec, 32, 0x00FF1234, 0x1234, kNoValue, 17);
    nec.repeats = 3;
    // 7.26 must print with one decimal, rounded to "7.3".
    nec.errorPercent = 7.26;
    DecodedFrame rc5 = MakeFrame(ProtocolRc5, 14, 0x3A8C, 0x0A, 0x0C, 400);
    rc5.toggle = 1;
    const std::vector<JsonValue> lines =
        ParseJsonLines(Report(AnalyzeJsonForm, {FrameEvent(nec), FrameEvent(rc5)}));
    ASSERT_EQ(lines.size(), 3u);  // two frames, the summary

    EXPECT_EQ(KeysOf(lines[0]), kFrameKeys);
    EXPECT_EQ(FindMember(lines[0], "type")->text, "frame");
    // numberText is the number as it was printed, so these checks also pin its format, for example
    // "17" and not "17.0".
    EXPECT_EQ(FindMember(lines[0], "start")->numberText, "17");
    EXPECT_EQ(FindMember(lines[0], "protocol")->text, "NEC");
    EXPECT_EQ(FindMember(lines[0], "bits")->numberText, "32");
    EXPECT_EQ(FindMember(lines[0], "data")->text, "00FF1234");
    // The address 0x1234 prints in decimal as 4660.
    EXPECT_EQ(FindMember(lines[0], "address")->numberText, "4660");
    EXPECT_EQ(FindMember(lines[0], "command")->kind, JsonNull);
    EXPECT_EQ(FindMember(lines[0], "repeats")->numberText, "3");
    EXPECT_EQ(FindMember(lines[0], "toggle")->kind, JsonNull);
    EXPECT_EQ(FindMember(lines[0], "error_pct")->numberText, "7.3");

    EXPECT_EQ(KeysOf(lines[1]), kFrameKeys);
    EXPECT_EQ(FindMember(lines[1], "protocol")->text, "RC5");
    EXPECT_EQ(FindMember(lines[1], "data")->text, "3A8C");
    EXPECT_EQ(FindMember(lines[1], "toggle")->numberText, "1");
    // rc5's errorPercent is left as MakeFrame sets it, and it still prints with one decimal, as
    // "0.0".
    EXPECT_EQ(FindMember(lines[1], "error_pct")->numberText, "0.0");
}

// Each byte of an unknown run prints as byte × 64 microseconds, with no correction for wrapped
// values.
TEST(AnalyzeCliJson, UnknownRunsGiveEachByteTimes64WithoutWrapCorrection)
{
    const std::vector<JsonValue> lines =
        ParseJsonLines(Report(AnalyzeJsonForm, {UnknownEvent(5, {0, 2, 81, 255})}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(KeysOf(lines[0]),
              (std::vector<std::string>{"type", "start", "intervals_us", "file"}));
    EXPECT_EQ(FindMember(lines[0], "type")->text, "unknown");
    EXPECT_EQ(FindMember(lines[0], "start")->numberText, "5");
    const JsonValue* intervals = FindMember(lines[0], "intervals_us");
    ASSERT_NE(intervals, nullptr);
    std::vector<std::string> values;
    for (const JsonValue& item : intervals->items) values.push_back(item.numberText);
    // 0 → 0, 2 → 128, 81 → 5184, and 255 stays 255 × 64 = 16320.
    EXPECT_EQ(values, (std::vector<std::string>{"0", "128", "5184", "16320"}));
}

TEST(AnalyzeCliJson, TheSummaryCountsFrameObjectsPerCodeInTheOrderCodesFirstCame)
{
    const DecodedFrame sony = MakeFrame(ProtocolSony, 12, 0x000F5, 0x01, 0x75);
    const DecodedFrame nec = MakeFrame(ProtocolNec, 32, 0xBA45FF00, 0x00, 0x45);
    const std::vector<JsonValue> lines = ParseJsonLines(
        Report(AnalyzeJsonForm, {FrameEvent(sony), FrameEvent(nec), UnknownEvent(9, {47, 3}),
                                 FrameEvent(sony), FrameEvent(sony)}));
    ASSERT_EQ(lines.size(), 6u);
    const JsonValue& summary = lines.back();
    EXPECT_EQ(KeysOf(summary),
              (std::vector<std::string>{"type", "frames", "unknown", "codes", "file"}));
    EXPECT_EQ(FindMember(summary, "type")->text, "summary");
    EXPECT_EQ(FindMember(summary, "frames")->numberText, "4");
    EXPECT_EQ(FindMember(summary, "unknown")->numberText, "1");
    const JsonValue* codes = FindMember(summary, "codes");
    ASSERT_NE(codes, nullptr);
    ASSERT_EQ(codes->items.size(), 2u);
    const std::vector<std::string> codeKeys = {"protocol", "address", "command", "data", "count"};
    EXPECT_EQ(KeysOf(codes->items[0]), codeKeys);
    EXPECT_EQ(FindMember(codes->items[0], "protocol")->text, "Sony");
    EXPECT_EQ(FindMember(codes->items[0], "data")->text, "000F5");
    EXPECT_EQ(FindMember(codes->items[0], "count")->numberText, "3");
    EXPECT_EQ(FindMember(codes->items[1], "protocol")->text, "NEC");
    EXPECT_EQ(FindMember(codes->items[1], "address")->numberText, "0");
    // The command 0x45 prints in decimal as 69.
    EXPECT_EQ(FindMember(codes->items[1], "command")->numberText, "69");
    EXPECT_EQ(FindMember(codes->items[1], "count")->numberText, "1");
}

// RC5 and RC6 carry a toggle in their data that flips from press to
// press: the summary counts one code per protocol, address and command
// whatever the toggle, in text and JSON.  Other data that differs is
// another code.
TEST(AnalyzeCliJson, TheSummaryCountsAnRc5OrRc6CodeOnceWhateverItsToggle)
{
    // The lambda works on its own copy of the frame and sets the toggle bit in the data only when
    // the toggle is not zero; neither base frame has that bit set (0x3175 lacks bit 11, 0x101A0C
    // lacks bit 16), so a toggle of 0 leaves the data as built.
    const auto Toggled = [](DecodedFrame frame, int32_t toggle, uint64_t toggleBit) {
        frame.toggle = toggle;
        if (toggle != 0) frame.data |= toggleBit;
        return frame;
    };
    const DecodedFrame rc5 = MakeFrame(ProtocolRc5, 14, 0x3175, 0x05, 0x35);
    const DecodedFrame rc6 = MakeFrame(ProtocolRc6, 21, 0x101A0C, 0x1A, 0x0C);
    // Same protocol and address as rc5 but command 0x36, so it is a different code whatever its
    // toggle.
    const DecodedFrame otherRc5 = MakeFrame(ProtocolRc5, 14, 0x3176, 0x05, 0x36);
    const std::vector<StreamEvent> events = {
        FrameEvent(Toggled(rc5, 0, 1u << 11)), FrameEvent(Toggled(rc6, 1, 1u << 16)),
        FrameEvent(Toggled(rc5, 1, 1u << 11)), FrameEvent(Toggled(rc6, 0, 1u << 16)),
        FrameEvent(Toggled(otherRc5, 1, 1u << 11)), FrameEvent(Toggled(rc5, 0, 1u << 11))};
    const std::vector<JsonValue> lines = ParseJsonLines(Report(AnalyzeJsonForm, events));
    ASSERT_EQ(lines.size(), 7u);
    const JsonValue* codes = FindMember(lines.back(), "codes");
    ASSERT_NE(codes, nullptr);
    std::vector<std::string> counted;
    for (const JsonValue& code : codes->items) {
        counted.push_back(FindMember(code, "protocol")->text + " " +
                          FindMember(code, "command")->numberText + " x" +
                          FindMember(code, "count")->numberText);
    }
    // rc5 is seen with toggles 0, 1 and 0 and is counted once, 3 times, as command 53 (0x35); rc6
    // twice as 12 (0x0C); otherRc5 once as 54.
    EXPECT_EQ(counted, (std::vector<std::string>{"RC5 53 x3", "RC6 12 x2", "RC5 54 x1"}));

    const std::string text = Report(AnalyzeTextForm, events);
    // After the text summary there must be exactly three rows that begin "\n  RC", one for each
    // code.
    const size_t summary = text.find("summary: 6 frames");
    ASSERT_NE(summary, std::string::npos) << text;
    size_t rows = 0;
    for (size_t at = text.find("\n  RC", summary); at != std::string::npos;
         at = text.find("\n  RC", at + 1)) {
        ++rows;
    }
    EXPECT_EQ(rows, 3u) << text;
}

TEST(AnalyzeCliJson, AnEmptyCaptureGivesAnEmptySummary)
{
    // With no events, only the summary line is printed: zero counts, an empty codes array and a
    // null file.
    EXPECT_EQ(Report(AnalyzeJsonForm, {}),
              "{\"type\":\"summary\",\"frames\":0,\"unknown\":0,\"codes\":[],\"file\":null}\n");
}

// Every object names its capture file, or holds null (standard input, a
// live port); any name stays valid JSON and reads back as it was where it
// is valid UTF-8.
TEST(AnalyzeCliJson, EveryObjectNamesItsFileEscaped)
{
    const DecodedFrame nec = MakeFrame(ProtocolNec, 32, 0xBA45FF00, 0x00, 0x45);
    const std::vector<StreamEvent> events = {FrameEvent(nec), UnknownEvent(40, {47, 3})};
    const struct {
        std::string file;
        JsonKind kind;
        std::string readBack;
    } cases[] = {
        {"", JsonNull, ""},
        {"remote.bin", JsonString, "remote.bin"},
        {"/tmp/a \"b\"\\c\td\x01.bin", JsonString, "/tmp/a \"b\"\\c\td\x01.bin"},
        {"r\xc3\xa9mote \xe2\x82\xac.bin", JsonString, "r\xc3\xa9mote \xe2\x82\xac.bin"},
        // A stray byte, a cut sequence, an overlong form, a surrogate:
        // each byte U+FFFD.
        {"a\xff" "b\xe2\x82" "c\xc0\xaf" "d\xed\xa0\x80.bin", JsonString,
         "a\xef\xbf\xbd" "b\xef\xbf\xbd\xef\xbf\xbd" "c\xef\xbf\xbd\xef\xbf\xbd"
         "d\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.bin"},
    };
    // Each case builds a report by hand and calls begin, events, end in that order; the three
    // lines are the frame, the unknown run and the summary, and each must carry the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Printed gives back, as a string, everything the lambda writes to the FILE* it is handed.
        const std::string printed = Printed([&](FILE* out) {
            AnalyzeReport report;
            report.form = AnalyzeJsonForm;
            report.out = out;
            report.file = c.file;
            BeginCaptureReport(&report, c.file);
            ReportStreamEvents(&report, events);
            EndCaptureReport(&report);
        });
        const std::vector<JsonValue> lines = ParseJsonLines(printed);
        ASSERT_EQ(lines.size(), 3u) << printed;
        for (const JsonValue& line : lines) {
            const JsonValue* file = FindMember(line, "file");
            ASSERT_NE(file, nullptr) << printed;
            EXPECT_EQ(file->kind, c.kind);
            // Only string cases compare text; a null member has no text to check.
            if (c.kind == JsonString) {
                EXPECT_EQ(file->text, c.readBack);
            }
        }
    }
}

// Sony at 100, the same code twice at 140 with 6.0% error, then NEC at 180.
TEST(AnalyzeCliText, IdenticalFramesInARowFoldIntoOneLineWithACountButNotLive)
{
    const DecodedFrame sony = MakeFrame(ProtocolSony, 12, 0x000F5, 0x01, 0x75, 100);
    DecodedFrame later = sony;
    later.start = 140;
    later.errorPercent = 6.0;
    const DecodedFrame nec = MakeFrame(ProtocolNec, 32, 0xBA45FF00, 0x00, 0x45, 180);
    const std::vector<StreamEvent> events = {FrameEvent(sony), FrameEvent(later),
                                             FrameEvent(later), FrameEvent(nec)};
    const std::string folded = Report(AnalyzeTextForm, events);
    // The first frame's offset, the largest error of the three, the count.
    EXPECT_NE(folded.find("       100  Sony"), std::string::npos) << folded;
    // The three Sony frames fold into one line that keeps the first offset, 100, the largest
    // error, 6.0%, and the count x3.
    EXPECT_NE(folded.find("6.0%  x3\n"), std::string::npos) << folded;
    EXPECT_EQ(folded.find("       140  Sony"), std::string::npos) << folded;
    EXPECT_NE(folded.find("       180  NEC"), std::string::npos) << folded;
    // Folding changes only what is shown: the summary still counts all four frames.
    EXPECT_NE(folded.find("summary: 4 frames, 0 unknown runs"), std::string::npos) << folded;

    // The third argument true selects live output, where each frame gets its own line and nothing
    // folds.
    const std::string live = Report(AnalyzeTextForm, events, true);
    EXPECT_NE(live.find("       140  Sony"), std::string::npos) << live;
    EXPECT_EQ(live.find(" x3"), std::string::npos) << live;
}

TEST(AnalyzeCliText, AnNecAddressAbove0xFFShowsAllFourDigitsAndMissingValuesADash)
{
    const std::string text =
        Report(AnalyzeTextForm, {FrameEvent(MakeFrame(ProtocolNec, 32, 0x00FF1234, 0x1234,
                                                      kNoValue))});
    // The address 0x1234 keeps all four digits, and the missing command shows as '-'.
    EXPECT_NE(text.find("NEC          32  1234     -        -       00FF1234"), std::string::npos)
        << text;
}

TEST(AnalyzeCliText, UnknownRunsShowMicrosecondsAndTheClosingHintCountsThem)
{
    const std::string text = Report(
        AnalyzeTextForm, {UnknownEvent(3, {81, 27}), UnknownEvent(9, {14, 40})});
    // 81 × 64 = 5184 and 27 × 64 = 1728, printed in microseconds.
    EXPECT_NE(text.find("         3  unknown     5184  1728 us\n"), std::string::npos) << text;
    EXPECT_NE(text.find("summary: 0 frames, 2 unknown runs\n"), std::string::npos) << text;
    // The hint is built by the same functions the report uses, so this test checks that the hint
    // is printed and not its wording.
    const std::string hint = DescribeUnknownHint(ClassifyUnknownRun(UnknownEvent(3, {81, 27}).unknown));
    EXPECT_NE(text.find("hint: "), std::string::npos) << text;
    EXPECT_NE(text.find(hint), std::string::npos) << text;
}

TEST(AnalyzeCliText, HintsNameTheShapeWithItsFigures)
{
    UnknownHint pulse;
    pulse.shape = UnknownPulseDistance;
    pulse.bits = 24;
    pulse.leaderMicroseconds = 5184;
    EXPECT_EQ(DescribeUnknownHint(pulse), "pulse distance with 24 bits after a 5184 us leader");
    // "an" where the number is spoken with a vowel first.
    const struct {
        int32_t microseconds;
        const char* article;
    } articles[] = {{8000, "an"}, {8960, "an"}, {800, "an"},   {11000, "an"}, {18048, "an"},
                    {80000, "an"}, {1800, "a"},  {9024, "a"},   {13504, "a"},  {110000, "a"},
                    {888, "an"},   {1088, "a"},  {108000, "a"}, {8, "an"}};
    // The article follows how the leader's number is read aloud: 8000, eighteen thousand and 888
    // start with a vowel sound and take "an"; 1800 (one thousand…), 1088 and 108000 (one hundred…)
    // take "a".
    for (const auto& article : articles) {
        pulse.leaderMicroseconds = article.microseconds;
        EXPECT_EQ(DescribeUnknownHint(pulse), "pulse distance with 24 bits after " +
                                                  std::string(article.article) + " " +
                                                  std::to_string(article.microseconds) +
                                                  " us leader");
    }
    // A leader of 0 changes the phrase to "no leader" instead of naming a length.
    pulse.leaderMicroseconds = 0;
    EXPECT_EQ(DescribeUnknownHint(pulse), "pulse distance with 24 bits, no leader");
    UnknownHint biPhase;
    biPhase.shape = UnknownBiPhase;
    biPhase.halfBitMicroseconds = 889;
    EXPECT_EQ(DescribeUnknownHint(biPhase), "bi-phase with a half-bit time of 889 us");
    // A default-constructed hint names no shape and reads "too short to tell".
    EXPECT_EQ(DescribeUnknownHint(UnknownHint()), "too short to tell");
}

namespace {

// The bar of the row that starts with `row`.
size_t BarLength(const std::string& text, const std::string& row)
{
    // Only the first row that contains `row` is counted; if no '\n' follows it, substr takes the
    // rest of the text. A missing row gives 0.
    const size_t at = text.find(row);
    if (at == std::string::npos) return 0;
    const size_t end = text.find('\n', at);
    const std::string line = text.substr(at, end - at);
    return static_cast<size_t>(std::count(line.begin(), line.end(), '#'));
}

}  // namespace

TEST(AnalyzeCliHistogram, BarsAreInProportionAndFitTheWidth)
{
    // The counts halve in steps, 320, 160, 80, 40, so each bar must be exactly half the next
    // larger one; 1 is far below any whole step.
    int64_t counts[kByteValueCount] = {};
    counts[18] = 320;
    counts[19] = 160;
    counts[21] = 40;
    counts[35] = 80;
    counts[211] = 1;
    for (const int32_t width : {60, 132}) {
        const std::string text = Printed([&](FILE* out) { PrintHistogram(out, counts, width); });
        size_t start = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            // Every line, including the labels and counts, must fit within the width given.
            EXPECT_LE(end - start, static_cast<size_t>(width)) << text.substr(start, end - start);
            start = end + 1;
        }
        // Each row is labelled by value × 64 microseconds, then the value: 18 → 1152, 19 → 1216,
        // 35 → 2240, 21 → 1344.
        const size_t full = BarLength(text, "   1152 us   18 |");
        EXPECT_GE(full, static_cast<size_t>(width / 2)) << text;
        // The bars follow the counts with integer division: 160 of 320 gives full / 2, 80 gives
        // full / 4, 40 gives full / 8.
        EXPECT_EQ(BarLength(text, "   1216 us   19 |"), full / 2) << text;
        EXPECT_EQ(BarLength(text, "   2240 us   35 |"), full / 4) << text;
        EXPECT_EQ(BarLength(text, "   1344 us   21 |"), full / 8) << text;
        // A bucket that is not empty always shows.
        EXPECT_NE(text.find("  13504 us  211 |# 1\n"), std::string::npos) << text;
        // Short gaps show each empty bucket, long ones one row.
        EXPECT_NE(text.find("   1280 us   20 |\n"), std::string::npos) << text;
        // Value 20 lies between two non-empty buckets and shows as an empty row; the long empty
        // gap from 36 to 210 has no rows of its own (188 among them) and shows as one "..." line.
        EXPECT_EQ(text.find("  12032 us  188 |"), std::string::npos) << text;
        EXPECT_NE(text.find("      ...\n"), std::string::npos) << text;
    }
}

TEST(AnalyzeCliFormat, DataDigitsFollowTheBitsAndSonyShowsFive)
{
    struct DataCase {
        int32_t protocol;
        int32_t bits;
        uint64_t data;
        const char* shown;
    };
    const DataCase cases[] = {
        {ProtocolSony, 12, 0x95, "00095"},
        {ProtocolRc5, 14, 0x3005, "3005"},
        {ProtocolLg, 28, 0x88000A, "088000A"},
        {ProtocolNec, 32, 0x00FF1234, "00FF1234"},
    };
    for (const DataCase& c : cases) {
        EXPECT_EQ(FormatFrameData(MakeFrame(c.protocol, c.bits, c.data, kNoValue, kNoValue)), c.shown)
            << c.shown;
    }
}

TEST(AnalyzeCliCounts, ARepeatCountPast2To31IsShownWholeInEveryForm)
{
    DecodedFrame nec = MakeFrame(ProtocolNec, 32, 0xBA45FF00, 0x00, 0x45);
    // 2^31 + 5 = 2147483653 is past the int32 range, and it must print whole in JSON, in text and
    // in the sim item.
    nec.repeats = (int64_t{1} << 31) + 5;
    const std::vector<JsonValue> lines = ParseJsonLines(Report(AnalyzeJsonForm, {FrameEvent(nec)}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(FindMember(lines[0], "repeats")->numberText, "2147483653");
    const std::string text = Report(AnalyzeTextForm, {FrameEvent(nec)});
    EXPECT_NE(text.find(" 2147483653 "), std::string::npos) << text;
    EXPECT_EQ(Report(AnalyzeSimForm, {FrameEvent(nec)}), "nec:0x00:0x45:2147483653\n");
}

TEST(AnalyzeCliCounts, TheSummaryCountsARunThatCameInPiecesOnce)
{
    // One run arrives in two pieces: a full piece of 81s, then a continued piece at
    // kUnknownPieceBytes. A separate run of one byte starts 5 bytes later.
    StreamEvent first = UnknownEvent(0, std::vector<uint8_t>(kUnknownPieceBytes, 81));
    StreamEvent second = UnknownEvent(kUnknownPieceBytes, {81, 27});
    second.unknown.continued = true;
    const std::vector<JsonValue> lines = ParseJsonLines(
        Report(AnalyzeJsonForm, {first, second, UnknownEvent(kUnknownPieceBytes + 5, {47})}));
    // Each piece is printed as its own object, but the summary counts runs: the continued piece
    // joins the first run, so there are 2 runs.
    ASSERT_EQ(lines.size(), 4u);  // each piece shown, then the summary
    EXPECT_EQ(FindMember(lines[1], "start")->numberText, std::to_string(kUnknownPieceBytes));
    EXPECT_EQ(FindMember(lines.back(), "unknown")->numberText, "2");
    const std::string text = Report(AnalyzeTextForm, {first, second});
    // With only the two pieces there is a single run, and the singular "run" is used in the
    // summary and the hint.
    EXPECT_NE(text.find("summary: 0 frames, 1 unknown run\n"), std::string::npos) << text;
    EXPECT_NE(text.find("hint: 1 unknown run: "), std::string::npos) << text;
}

// Many distinct codes, each seen twice: every one counted under its own
// code, in the order first seen (the summary finds codes by hash).
TEST(AnalyzeCliCounts, ManyDistinctCodesAreEachCountedInOrder)
{
    // The multiplication is in 32-bit unsigned arithmetic and wraps mod 2^32, which gives 5000
    // different data values; the second pass repeats the same frames, so each code must count 2.
    constexpr uint32_t kCodes = 5000;
    std::vector<StreamEvent> events;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t code = 0; code < kCodes; ++code) {
            events.push_back(FrameEvent(MakeFrame(ProtocolNec, 32, code * 2654435761u, code & 0xFF,
                                                  kNoValue)));
        }
    }
    const std::vector<JsonValue> lines = ParseJsonLines(Report(AnalyzeJsonForm, events));
    ASSERT_FALSE(lines.empty());
    const JsonValue* codes = FindMember(lines.back(), "codes");
    ASSERT_NE(codes, nullptr);
    ASSERT_EQ(codes->items.size(), kCodes);
    // Every 499th code (0, 499, … 4990) is checked in place, which shows the codes keep the order
    // in which they were first seen.
    for (uint32_t code = 0; code < kCodes; code += 499) {
        EXPECT_EQ(FindMember(codes->items[code], "data")->text,
                  FormatFrameData(MakeFrame(ProtocolNec, 32, code * 2654435761u, 0, 0)));
        EXPECT_EQ(FindMember(codes->items[code], "count")->numberText, "2");
    }
}

TEST(AnalyzeCliHistogram, AHugeWidthIsHeldToAThousandColumns)
{
    // Each of the widths is larger than 1000, so every row must stay at or under 1000 columns
    // while the largest bar still takes at least half of them.
    constexpr size_t kWidestRow = 1000;
    int64_t counts[kByteValueCount] = {};
    counts[18] = 2;
    counts[35] = 1;
    // COLUMNS=2147483647 once made the bar 2 GB long; a megabyte shows it.
    for (const int32_t width : {1 << 20, 65535, 1001}) {
        const std::string text = Printed([&](FILE* out) { PrintHistogram(out, counts, width); });
        size_t longest = 0;
        for (size_t start = 0; start < text.size();) {
            const size_t end = text.find('\n', start);
            longest = std::max(longest, end - start);
            start = end + 1;
        }
        EXPECT_LE(longest, kWidestRow) << "width " << width;
        EXPECT_GE(BarLength(text, "   1152 us   18 |"), kWidestRow / 2) << "width " << width;
    }
}

// The --html form's diagrams on hand-made bytes: what the browser test does
// not reach.
namespace {

// The text between <text class="CSS" ...> and </text>, each occurrence.
std::vector<std::string> SvgTexts(const std::string& svg, const std::string& cssClass)
{
    // Each occurrence's content runs from the '>' that ends the opening tag to the next "</text>".
    std::vector<std::string> texts;
    const std::string marker = "<text class=\"" + cssClass + "\"";
    for (size_t at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
        const size_t open = svg.find('>', at);
        texts.push_back(svg.substr(open + 1, svg.find("</text>", open) - open - 1));
    }
    return texts;
}

bool IsWholeSvg(const std::string& svg)
{
    // The size check comes before compare so that the start position for the last six characters
    // is never past the end of a short string.
    return svg.rfind("<svg class=\"d\"", 0) == 0 && svg.size() >= 6 &&
           svg.compare(svg.size() - 6, 6, "</svg>") == 0;
}

}  // namespace

TEST(AnalyzeCliHtml, PulseDistanceBitsAreReadInOrderAndAPauseBreaksTheFrameWhateverItsValue)
{
    // NEC 0x00/0x45 (data BA45FF00), then a pause whose wrapped value (211)
    // looks like a leader, then a repeat frame.
    const uint8_t leader = 211, zero = 18, one = 35, repeat = 176;
    std::vector<uint8_t> bytes = {leader};
    const uint32_t data = 0xBA45FF00;
    // The data bits go in from bit 0 upward, so the bytes 00, FF, 45, BA are sent in that order,
    // each lsb first: 0x45 reads 10100010 and 0xBA reads 01011101.
    for (int bit = 0; bit < 32; ++bit) bytes.push_back(((data >> bit) & 1u) ? one : zero);
    // The pause reuses the leader's value 211; the diagram must still mark it as a pause, since it
    // comes after the frame's 32 bits.
    bytes.push_back(leader);
    bytes.push_back(repeat);
    DecodedFrame nec = MakeFrame(ProtocolNec, 32, data, 0, 0x45, 0);
    nec.repeats = 1;
    const std::string svg = DrawPressSvg(bytes.data(), bytes.size(), &nec);
    ASSERT_TRUE(IsWholeSvg(svg));
    EXPECT_EQ(SvgTexts(svg, "b"), std::vector<std::string>{"00000000111111111010001001011101"});
    EXPECT_EQ(SvgTexts(svg, "y"), (std::vector<std::string>{"00", "FF", "45", "BA"}));
    // The second 211 is labelled only as the pause, so the only labels are the leader and the
    // repeat.
    EXPECT_EQ(SvgTexts(svg, "l"), (std::vector<std::string>{"leader", "repeat"}));
    EXPECT_EQ(SvgTexts(svg, "p"), std::vector<std::string>{"pause"});
}

TEST(AnalyzeCliHtml, OddInputsGiveAWholeDiagram)
{
    // Nothing; a bi-phase frame whose bursts do not fit its bits (thin
    // marks, labels at nominal places); a long unclaimed run, cut short.
    const uint8_t noise[] = {200, 3, 255, 0, 1, 2, 90};
    // The noise bytes cannot carry 21 bi-phase bits, so the diagram has to fall back and still
    // close the whole svg.
    DecodedFrame rc6 = MakeFrame(ProtocolRc6, 21, 0x10040C, 4, 0x0C, 0);
    std::vector<uint8_t> longRun(4096, 20);
    for (const std::string& svg :
         {DrawPressSvg(nullptr, 0, nullptr), DrawPressSvg(noise, sizeof noise, &rc6),
          DrawPressSvg(noise, sizeof noise, nullptr), DrawPressSvg(longRun.data(), longRun.size(), nullptr)}) {
        EXPECT_TRUE(IsWholeSvg(svg)) << svg.substr(0, 200);
    }
    const std::string cut = DrawPressSvg(longRun.data(), longRun.size(), nullptr);
    // A run of 4096 intervals is cut to its first 512, and the diagram says so.
    EXPECT_NE(cut.find("the first 512 of 4096 intervals"), std::string::npos);
    // A histogram with no counts draws nothing at all, not an empty svg.
    EXPECT_EQ(DrawHistogramSvg(std::vector<int64_t>(kByteValueCount, 0).data(), {}), "");
}

TEST(AnalyzeCliHtml, AButtonNameFromARemoteFileIsTextNotMarkup)
{
    RemoteButton button;
    // The name holds all four characters that the HTML output has to escape.
    button.name = "Vol <up> & \"more\"";
    const DecodedFrame nec = MakeFrame(ProtocolNec, 32, 0xBA45FF00, 0, 0x45, 0);
    // The count 2 passed here shows as "  x2" in the row.
    const std::string row = Printed([&](FILE* out) { PrintHtmlPress(out, nec, 2, "<svg/>", &button); });
    EXPECT_NE(row.find("[Vol &lt;up&gt; &amp; &quot;more&quot;]"), std::string::npos) << row;
    EXPECT_NE(row.find("BA45FF00"), std::string::npos) << row;
    EXPECT_NE(row.find("  x2"), std::string::npos) << row;
}
