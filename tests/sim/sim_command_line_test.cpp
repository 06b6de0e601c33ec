// irtick-sim's command line: options and items in any order, --help, the
// messages for bad arguments, and the numbers.
#include "sim_script.h"
#include "sim_script_helpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// --- command line --------------------------------------------------------

TEST(SimCommandLineTest, ItemsAndOptionsAreTakenInAnyOrder) {
    // Options are mixed in among the items, in both the "--name value" and "--name=value" forms,
    // with numbers in hex as well as decimal; --jitter is given twice so the test can check which
    // setting is kept.
    Parsed parsed = Parse({"nec:0x1234:0x45:7", "--jitter", "0x0A", "sony12:0x7F:0x1F",
                           "--seed=42", "sony15:0:0xFF:1", "--fast", "sony20:1:2:0xFF:9",
                           "--loop", "--port", "/tmp/x", "pause:0x10", "us:5,0x10", "--jitter=3"});
    // The parser's message is streamed so that a failed parse shows its reason.
    ASSERT_EQ(parsed.result, SimParseRun) << parsed.message;
    const SimOptions& options = parsed.command.options;
    EXPECT_EQ(options.portPath, "/tmp/x");
    // --jitter 0x0A (10) comes first and --jitter=3 comes last; the later setting replaces the
    // earlier one.
    EXPECT_EQ(options.jitterPercent, 3);  // the later one
    EXPECT_TRUE(options.seedGiven);
    EXPECT_EQ(options.seed, 42u);
    EXPECT_TRUE(options.fast);
    EXPECT_TRUE(options.loop);

    // Only items are counted here; pause: and us: are items, while options and their values are
    // not.
    const std::vector<SimItem>& items = parsed.command.items;
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind, SimNecItem);
    EXPECT_EQ(items[0].address, 0x1234u);
    EXPECT_EQ(items[0].command, 0x45u);
    EXPECT_EQ(items[0].count, 7u);
    // sony12:0x7F:0x1F gives CMD 0x7F and ADDR 0x1F, with a 5-bit address and no extended bits;
    // with TIMES left out, the count is 3.
    EXPECT_EQ(items[1].kind, SimSonyItem);
    EXPECT_EQ(items[1].command, 0x7Fu);
    EXPECT_EQ(items[1].address, 0x1Fu);
    EXPECT_EQ(items[1].addressBits, 5);
    EXPECT_EQ(items[1].extendedBits, 0);
    EXPECT_EQ(items[1].count, 3u);  // default
    // sony15 widens the address to 8 bits, so 0xFF fits; sony20 adds an 8-bit EXT field, here
    // 0xFF, and TIMES is given as 9.
    EXPECT_EQ(items[2].addressBits, 8);
    EXPECT_EQ(items[2].address, 0xFFu);
    EXPECT_EQ(items[2].count, 1u);
    EXPECT_EQ(items[3].extended, 0xFFu);
    EXPECT_EQ(items[3].extendedBits, 8);
    EXPECT_EQ(items[3].count, 9u);
    EXPECT_EQ(items[4].kind, SimPauseItem);
    // A pause is given in milliseconds and stored in microseconds: 0x10 ms becomes 16000. The us:
    // values are kept as written, so 0x10 there is 16.
    EXPECT_EQ(items[4].pauseMicroseconds, 16000);
    EXPECT_EQ(items[5].kind, SimMicrosItem);
    EXPECT_EQ(items[5].intervalsMicroseconds, (std::vector<int64_t>{5, 16}));

    // A NEC item without TIMES gets count 0, not Sony's 3; with no options given, each option is
    // empty, zero or off.
    Parsed defaults = Parse({"nec:1:2"});
    ASSERT_EQ(defaults.result, SimParseRun);
    EXPECT_EQ(defaults.command.items[0].count, 0u);
    EXPECT_TRUE(defaults.command.options.portPath.empty());
    EXPECT_EQ(defaults.command.options.jitterPercent, 0);
    EXPECT_FALSE(defaults.command.options.seedGiven);
    EXPECT_FALSE(defaults.command.options.fast);
    EXPECT_FALSE(defaults.command.options.loop);
}

// Help or version is returned even next to a bad item or an out-of-range --jitter. When both
// appear, the first one wins, as the last reordered pair shows. Only exact spellings count, so
// "--versions" and "-hx" are refused.
TEST(SimCommandLineTest, HelpWinsWhereverItStands) {
    EXPECT_EQ(Parse({"--help"}).result, SimParseHelp);
    EXPECT_EQ(Parse({"nec:bad", "--help"}).result, SimParseHelp);
    EXPECT_EQ(Parse({"--jitter", "99", "--help"}).result, SimParseHelp);
    EXPECT_EQ(Parse({"-h"}).result, SimParseHelp);
    EXPECT_EQ(Parse({"nec:bad", "-h"}).result, SimParseHelp);
    EXPECT_EQ(Parse({"--version"}).result, SimParseVersion);
    EXPECT_EQ(Parse({"--loop", "nec:bad", "--version"}).result, SimParseVersion);
    EXPECT_EQ(Parse({"--version", "-h"}).result, SimParseVersion);
    EXPECT_EQ(Parse({"-h", "--version"}).result, SimParseHelp);
    EXPECT_EQ(Parse({"--versions"}).result, SimParseBad);
    EXPECT_EQ(Parse({"-hx"}).result, SimParseBad);
}

// Each case pairs refused arguments with text that the message must contain. An out-of-range field
// is named with its value (for example "ADDR 0x10000"), and a malformed item is named whole.
const BadCase kBadCases[] = {
    {{}, "no items"},
    {{"--fast"}, "no items"},
    {{"nec:0x100x:1"}, "nec:0x100x:1"},
    {{"nec:1"}, "nec:1"},
    {{"nec:1:2:3:4"}, "nec:1:2:3:4"},
    {{"nec:0x10000:1"}, "ADDR 0x10000"},
    {{"nec:1:0x100"}, "CMD 0x100"},
    {{"nec:1:-1"}, "nec:1:-1"},
    {{"nec:1:2:"}, "nec:1:2:"},
    {{"nec"}, "nec:ADDR:CMD"},
    {{"sony12:0x80:1"}, "CMD 0x80"},
    {{"sony12:1:0x20"}, "ADDR 0x20"},
    {{"sony15:1:0x100"}, "ADDR 0x100"},
    {{"sony20:1:0x20:1"}, "ADDR 0x20"},
    {{"sony20:1:1:0x100"}, "EXT 0x100"},
    {{"sony20:1:1"}, "sony20:1:1"},
    {{"sony12:1:1:0"}, "TIMES 0"},
    {{"sony12:1:1:x"}, "sony12:1:1:x"},
    {{"pause"}, "pause"},
    {{"pause:1.5"}, "pause:1.5"},
    {{"pause:99999999999"}, "pause:99999999999"},
    {{"us:"}, "us:"},
    {{"us:10,,20"}, "us:10,,20"},
    {{"us:0"}, "us:0"},
    {{"file:"}, "file:"},
    {{"file:/nonexistent/recording"}, "/nonexistent/recording"},
    {{"file:/"}, "file:/"},
    {{"rcmm:1:2"}, "rcmm:1:2"},
    {{"nec:1:2", "bogus"}, "bogus"},
    {{"--jitter", "51", "nec:1:2"}, "--jitter"},
    {{"--jitter", "five", "nec:1:2"}, "five"},
    {{"--seed", "0x100000000", "nec:1:2"}, "--seed"},
    {{"nec:1:2", "--seed"}, "--seed"},
    {{"nec:1:2", "--port"}, "--port"},
    {{"--port=", "nec:1:2"}, "--port"},
    {{"--fast=yes", "nec:1:2"}, "--fast"},
    {{"--speed", "nec:1:2"}, "--speed"},
    {{"-f", "nec:1:2"}, "-f"},
};

TEST(SimCommandLineTest, BadItemsAndOptionsAreRejectedWithAMessageNamingThem) {
    for (const BadCase& testCase : kBadCases) ExpectRefused(testCase);
}

TEST(SimCommandLineTest, NumbersAreWholeDecimalOrHex) {
    struct NumberCase {
        const char* text;
        uint64_t largest;
        bool ok;
        uint64_t value;
    };
    // largest is an inclusive bound: "10" passes with largest 10, and "11" fails. "007" reads as
    // decimal 7. A sign, surrounding spaces or a second 0x is refused. 2^64 - 1 passes, and one
    // more fails whether written in decimal or hex.
    const NumberCase cases[] = {
        {"0", 10, true, 0},          {"10", 10, true, 10},
        {"11", 10, false, 0},        {"0x1f", 0xFF, true, 0x1F},
        {"0X1F", 0xFF, true, 0x1F},  {"0x", 0xFF, false, 0},
        {"", 0xFF, false, 0},        {"1a", 0xFF, false, 0},
        {"+1", 0xFF, false, 0},      {" 1", 0xFF, false, 0},
        {"1 ", 0xFF, false, 0},      {"0x0x1", 0xFF, false, 0},
        {"007", 0xFF, true, 7},      {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, false, 0},
        {"0x10000000000000000", UINT64_MAX, false, 0},
    };
    for (const NumberCase& testCase : cases) {
        SCOPED_TRACE(std::string("'") + testCase.text + "'");
        // value is seeded with 12345 but only compared after a successful parse.
        uint64_t value = 12345;
        EXPECT_EQ(ParseSimNumber(testCase.text, testCase.largest, &value), testCase.ok);
        if (testCase.ok) {
            EXPECT_EQ(value, testCase.value);
        }
    }
}

}  // namespace

// Pauses (and us: intervals) that add up past what the send clock counts
// once overflowed the deadline arithmetic, and the run sent at once: a
// script longer than 100 years is refused, its field named.  One just
// within stays accepted.
TEST(SimCommandLineTest, AScriptLongerThanTheClockCountsIsRefusedNamingTheField) {
    // A full day in milliseconds, used as the length of each full pause item.
    constexpr uint64_t kLongestPauseMs = 24ULL * 3600 * 1000;
    // The longest allowed script is split into full-day pauses plus one pause for the remaining
    // milliseconds, so that exact adds up to the limit rounded down to a whole millisecond.
    const uint64_t longestMs = static_cast<uint64_t>(kLongestScriptMicroseconds / 1000);
    const size_t fullPauses = static_cast<size_t>(longestMs / kLongestPauseMs);
    const std::string rest = "pause:" + std::to_string(longestMs % kLongestPauseMs);
    const std::string fullPause = "pause:" + std::to_string(kLongestPauseMs);
    // One hour in microseconds, for the us: intervals.
    const std::string hour = "3600000000";

    struct LengthCase {
        std::vector<std::string> items;
        bool accepted;
        std::string named;  // in the message
    };
    std::vector<std::string> exact(fullPauses, fullPause);
    exact.push_back(rest);
    // over adds 1 ms beyond exact, so the item that crosses the limit, pause:1, is the one named.
    std::vector<std::string> over = exact;
    over.push_back("pause:1");
    // This drops one full-day pause and adds 5 + 6 * 4 = 29 one-hour intervals, so the limit is
    // crossed inside a us: item rather than a pause.
    std::vector<std::string> intervals(fullPauses - 1, fullPause);
    intervals.push_back("us:" + hour + "," + hour + "," + hour + "," + hour + "," + hour);
    for (int i = 0; i < 6; i++) intervals.push_back("us:" + hour + "," + hour + "," + hour + "," + hour);
    const LengthCase cases[] = {
        {exact, true, ""},
        {over, false, "bad item 'pause:1': MS: the script would last more than 100 years"},
        {intervals, false, "interval: the script would last more than 100 years"},
    };
    for (const LengthCase& testCase : cases) {
        // argv[0] is the program name, matching main's convention; each pointer refers to a string
        // in testCase.items, which outlives argv.
        std::vector<const char*> argv = {"irtick-sim"};
        for (const std::string& item : testCase.items) argv.push_back(item.c_str());
        SimCommand command;
        std::string message;
        const int32_t result =
            ParseSimCommandLine(static_cast<int>(argv.size()), argv.data(), &command, &message);
        EXPECT_EQ(result, testCase.accepted ? SimParseRun : SimParseBad) << message;
        // For the accepted case, named is empty and find returns 0 for any message, so only the
        // result matters there.
        EXPECT_NE(message.find(testCase.named), std::string::npos) << message;
    }
}
