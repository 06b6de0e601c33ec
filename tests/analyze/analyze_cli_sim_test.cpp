// irtick-analyze's --sim form on hand-made frames, and the undoing of
// --crlf across read boundaries.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyze_cli_records.h"
#include "analyze_input.h"
#include "analyze_options.h"
#include "analyze_report.h"

// One expected script item for a frame pressed a given number of times. In these cases the
// trailing count equals the frame's repeats for NEC, JVC and LG, and equals times for Samsung,
// Sony and RCA; Kaseikyo, Sharp and Denon items carry no count.
struct SimItemCase {
    const char* name;
    DecodedFrame frame;
    int32_t times;
    std::string item;
};

// gtest uses this to name the parameter in failure messages instead of dumping its bytes.
void PrintTo(const SimItemCase& testCase, std::ostream* out) { *out << testCase.name; }

class AnalyzeCliSimItem : public ::testing::TestWithParam<SimItemCase> {};

TEST_P(AnalyzeCliSimItem, EachFrameBecomesTheItemThatSendsItsData)
{
    EXPECT_EQ(FormSimItems(GetParam().frame, GetParam().times), GetParam().item);
}

namespace {

// Takes the frame by value, so the MakeFrame result is copied and only the copy's repeats are set.
DecodedFrame WithRepeats(DecodedFrame frame, int32_t repeats)
{
    frame.repeats = repeats;
    return frame;
}

// NEC raw: the leader, 32 bit periods (address 0x12, 0x00, command 0x45,
// 0x00), then per repeat the rest of the 108 ms frame period and the
// repeat leader.
std::string RawNecItem()
{
    std::string item = "us:13500";
    const uint32_t data = 0x00450012;
    int64_t sum = 13500;
    for (int bit = 0; bit < 32; ++bit) {
        // Bits go out lowest first; data has 5 ones and 27 zeros, so sum is 13500 + 5×2250 +
        // 27×1125 = 55125.
        const int64_t period = ((data >> bit) & 1u) ? 2250 : 1125;
        sum += period;
        item += "," + std::to_string(period);
    }
    // 108000 − 55125 = 52875 fills the frame period, then one repeat leader for the case's single
    // repeat.
    return item + "," + std::to_string(108000 - sum) + ",11250";
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(
    Protocols, AnalyzeCliSimItem,
    ::testing::Values(
        SimItemCase{"NecStandard", WithRepeats(MakeFrame(ProtocolNec, 32, 0xBA45FF00, 0, 0x45), 2),
                    1, "nec:0x00:0x45:2"},
        SimItemCase{"NecExtendedAddress", MakeFrame(ProtocolNec, 32, 0xBA451234, 0x1234, 0x45), 1,
                    "nec:0x1234:0x45:0"},
        SimItemCase{"NecNoItemForm", WithRepeats(MakeFrame(ProtocolNec, 32, 0x00450012, 0x12, kNoValue), 1),
                    1, RawNecItem()},
        SimItemCase{"Samsung", MakeFrame(ProtocolSamsung32, 32, 0xF8070707, 7, 7), 3,
                    "samsung:0x07:0x07:3"},
        SimItemCase{"Jvc", WithRepeats(MakeFrame(ProtocolJvc, 16, 0x2A03, 3, 0x2A), 4), 1,
                    "jvc:0x03:0x2A:4"},
        SimItemCase{"Lg", WithRepeats(MakeFrame(ProtocolLg, 28, 0x88C0051, kNoValue, kNoValue), 1),
                    1, "lg:0x88C0051:1"},
        SimItemCase{"Kaseikyo",
                    MakeFrame(ProtocolKaseikyo, 48, 0xBC3D0D002002ull, kNoValue, kNoValue), 1,
                    "kaseikyo:0x2002:0xBC3D0D00"},
        SimItemCase{"Sharp", MakeFrame(ProtocolSharp, 15, 0x2000 | (0x5A << 5) | 0x11, 0x11, 0x5A),
                    1, "sharp:0x11:0x5A"},
        SimItemCase{"Sony12", MakeFrame(ProtocolSony, 12, 0x000F5, 1, 0x75), 3,
                    "sony12:0x75:0x01:3"},
        SimItemCase{"Sony15", MakeFrame(ProtocolSony, 15, (0x4B << 7) | 0x12, 0x4B, 0x12), 2,
                    "sony15:0x12:0x4B:2"},
        SimItemCase{"Sony20", MakeFrame(ProtocolSony, 20, (0x3C << 12) | (0x05 << 7) | 0x12, 5, 0x12),
                    1, "sony20:0x12:0x05:0x3C:1"},
        SimItemCase{"Rc5", MakeFrame(ProtocolRc5, 14, 0x3000 | 0x800 | (0x05 << 6) | 0x35, 5, 0x35), 1,
                    "rc5:0x05:0x35:1"},
        SimItemCase{"Rc5Extended", MakeFrame(ProtocolRc5, 14, 0x2000 | (0x05 << 6) | 0x35, 5, 0x75), 1,
                    "rc5:0x05:0x75:0"},
        SimItemCase{"Denon", MakeFrame(ProtocolDenon, 15, (0x4D << 5) | 0x0C, 0x0C, 0x4D), 1,
                    "denon:0x0C:0x4D"},
        SimItemCase{"Nec42", WithRepeats(MakeFrame(ProtocolNec42, 42, 0x3E01CA87ABCull, 0x1ABC, 0x07), 1), 1,
                    "nec42:0x1ABC:0x07:1"},
        SimItemCase{"Rca", MakeFrame(ProtocolRca, 24, 0xA5C5A3, 0xA, 0x5C), 2, "rca:0xA:0x5C:2"},
        SimItemCase{"Rc6", MakeFrame(ProtocolRc6, 21, 0x100000 | 0x10000 | 0x1A0C, 0x1A, 0x0C), 1,
                    "rc6:0x1A:0x0C:1"}));

TEST(AnalyzeCliSim, PressesAreOneItemPerLineWithPausesAndRepeatedFramesCountedIn)
{
    const DecodedFrame sony = MakeFrame(ProtocolSony, 12, 0x000F5, 1, 0x75);
    const DecodedFrame nec = MakeFrame(ProtocolNec, 32, 0xBA45FF00, 0, 0x45);
    // Three Sony frames become one item with count 3, while two NEC frames stay separate items
    // with count 0; each item is followed by pause:100. The unknown bytes 1 and 2 wrap to 257 and
    // 258 ticks, that is 16448 and 16512, so a tick is 64 µs (16384 = 256×64).
    EXPECT_EQ(Report(AnalyzeSimForm, {FrameEvent(sony), FrameEvent(sony), FrameEvent(sony),
                                      FrameEvent(nec), FrameEvent(nec), UnknownEvent(0, {1, 2})}),
              "sony12:0x75:0x01:3\npause:100\nnec:0x00:0x45:0\npause:100\nnec:0x00:0x45:0\n"
              "pause:100\nus:16448,16512\n");
}

// Unknown runs replay as us: items of their intervals, a wrapped byte 0, 1
// or 2 as 256 to 258 ticks; a long run in items of 1000 intervals, one
// after the other with no pause between (they join into one run).
TEST(AnalyzeCliSim, UnknownRunsAreUsItemsWithWrappedBytesUnwrapped)
{
    // Byte 3 gives 3×64 = 192 and byte 255 gives 255×64 = 16320; only 0 to 2 wrap.
    EXPECT_EQ(Report(AnalyzeSimForm, {UnknownEvent(0, {0, 1, 2, 3, 255})}),
              "us:16384,16448,16512,192,16320\n");
    const DecodedFrame nec = MakeFrame(ProtocolNec, 32, 0xBA45FF00, 0, 0x45);
    // 2×kSimIntervalsPerItem bytes of 40 (40×64 = 2560) fill two whole items, and the last byte,
    // 0, becomes a third item of 16384, with no pause between the three.
    std::vector<uint8_t> longRun(2 * kSimIntervalsPerItem + 1, 40);
    longRun.back() = 0;
    const std::string script =
        Report(AnalyzeSimForm, {UnknownEvent(0, {47, 3}), FrameEvent(nec), UnknownEvent(40, longRun)});
    std::vector<std::string> lines;
    for (size_t start = 0; start < script.size();) {
        const size_t end = script.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        lines.push_back(script.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 7u) << script;
    EXPECT_EQ(lines[0], "us:3008,192");
    EXPECT_EQ(lines[1], "pause:100");
    EXPECT_EQ(lines[2], "nec:0x00:0x45:0");
    EXPECT_EQ(lines[3], "pause:100");
    std::string chunk = "us:2560";
    for (size_t count = 1; count < kSimIntervalsPerItem; ++count) chunk += ",2560";
    EXPECT_EQ(lines[4], chunk);
    EXPECT_EQ(lines[5], chunk);
    EXPECT_EQ(lines[6], "us:16384");

    // A long run comes from the engine in pieces: they follow each other
    // without a pause, as one run.
    StreamEvent piece = UnknownEvent(2, {0, 3});
    // A continued piece follows the previous run on a new line with no pause; the next run, which
    // is not continued, gets a pause before it.
    piece.unknown.continued = true;
    EXPECT_EQ(Report(AnalyzeSimForm, {UnknownEvent(0, {47, 3}), piece, UnknownEvent(9, {50})}),
              "us:3008,192\nus:16384,192\npause:100\nus:3200\n");
}

// A capture that went through a Windows text stream: every 10 became 13 10.
struct CrlfCase {
    const char* name;
    std::vector<uint8_t> written;
    std::vector<uint8_t> read;
};

void PrintTo(const CrlfCase& testCase, std::ostream* out) { *out << testCase.name; }

class AnalyzeCliCrlf : public ::testing::TestWithParam<CrlfCase> {};

TEST_P(AnalyzeCliCrlf, EveryPairReadsAsALineFeedWhereverTheReadsSplitIt)
{
    const CrlfCase& testCase = GetParam();
    // Every split into two reads, and one byte per read.
    for (size_t split = 0; split <= testCase.written.size(); ++split) {
        CrlfUndo undo;
        std::vector<uint8_t> read;
        UndoCrlf(&undo, testCase.written.data(), split, &read);
        UndoCrlf(&undo, testCase.written.data() + split, testCase.written.size() - split, &read);
        // FinishCrlf comes last: a 13 held back at the end of input, waiting for a possible 10,
        // must still be emitted.
        FinishCrlf(&undo, &read);
        EXPECT_EQ(read, testCase.read) << "split after " << split;
    }
    CrlfUndo undo;
    std::vector<uint8_t> read;
    for (uint8_t byte : testCase.written) UndoCrlf(&undo, &byte, 1, &read);
    FinishCrlf(&undo, &read);
    EXPECT_EQ(read, testCase.read);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, AnalyzeCliCrlf,
    ::testing::Values(CrlfCase{"Pair", {13, 10}, {10}},
                      CrlfCase{"PairsInARow", {13, 10, 13, 10, 18}, {10, 10, 18}},
                      CrlfCase{"LoneReturns", {13, 13, 10, 13}, {13, 10, 13}},
                      CrlfCase{"ReturnBeforeOtherByte", {211, 13, 35, 13, 10}, {211, 13, 35, 10}},
                      CrlfCase{"LineFeedAlone", {10, 18}, {10, 18}},
                      CrlfCase{"Empty", {}, {}}));
