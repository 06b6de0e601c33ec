// The built irtick-analyze from the command line: options and exit
// statuses, captures one after the other, --crlf and --sim round trips,
// every protocol from irtick-sim's bytes, and bad input.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "analyze_cli_program.h"
#include "files.h"

namespace {

// Gives each test its own scratch directory, created in SetUp and removed in TearDown. If creating
// it fails, the test stops before its body writes anything.
class AnalyzeCliProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = MakeTemporaryDirectory();
        ASSERT_FALSE(directory.empty());
    }
    void TearDown() override { RemoveTemporaryDirectory(directory); }

    // Joins a bare file name onto the scratch directory; the usage cases' @name arguments are
    // resolved through it.
    std::string Path(const std::string& name) const { return directory + "/" + name; }

    std::string directory;
};

// Presses of every protocol.
const std::vector<std::string> kMixedPresses = {
    "nec:0x00:0x45:2", "pause:30",          "sony12:0x15:0x01",  "nec:0x1234:0x08",
    "sony15:0x12:0x4B:2", "samsung:0x07:0x02:2", "jvc:0x03:0x2A:1", "lg:0x88C0051:1",
    "kaseikyo:0x2002:0xBC3D0D00", "sharp:0x11:0x5A", "rc5:0x05:0x75:1", "rc6:0x1A:0x0C:1",
    "sony20:0x12:0x05:0x3C:1"};

// Puts a CR byte before every LF byte and leaves lone CR bytes as they are, so the bytes 0A 0D
// become 0D 0A 0D. --crlf is expected to undo exactly this expansion.
std::string Expanded(const std::string& bytes)
{
    std::string expanded;
    for (char byte : bytes) {
        if (byte == '\n') expanded += '\r';
        expanded += byte;
    }
    return expanded;
}

// A cut-off capture still gives every frame that ended before the cut as
// the whole capture gives it, once the press after it is whole.  (At the cut itself anything that fits a protocol may show:
// the first 16 bits of an NEC frame are a whole JVC frame.)
std::vector<std::string> FramesBefore(const std::vector<ParsedFrame>& whole, size_t length)
{
    std::vector<std::string> frames;
    // A frame is settled by what follows it, the next press whole: one cut
    // short can read as a train going on past a frame without a leader.
    for (size_t index = 0; index + 2 < whole.size(); ++index) {
        // A frame is kept only when the frame two places after it starts before the cut. For
        // example, with frames starting at 0, 40 and 90 and a cut at 90, frame 0 is not kept
        // because 90 >= 90; a cut at 100 keeps it. The last two frames of the whole capture are
        // never kept.
        if (std::stoul(whole[index + 2].start) >= length) break;
        // Each entry is the start offset followed by the press text, the same form the truncation
        // test builds from a cut capture's frames.
        frames.push_back(whole[index].start + " " + DescribePresses({whole[index]})[0]);
    }
    return frames;
}

// JSON Lines without the "file" member that closes each object.
std::string WithoutFile(const std::string& output)
{
    // Matches a file member only where it closes an object, whether it holds null or a quoted
    // name, and replaces it with the closing brace. So {...,"file":"a.bin"} becomes {...}. The
    // regex is static, so it is built once.
    static const std::regex kFileMember(",\"file\":(null|\"[^\"]*\")\\}");
    return std::regex_replace(output, kFileMember, "}");
}

}  // namespace

// One command line and what it must give: an exit status, a piece that standard error must contain
// and a piece that standard output must contain. An empty piece always matches, because find of an
// empty string returns 0.
struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string errorText;   // in standard error
    std::string outputText;  // in standard output
};

// Lets gtest report a failing parameter by its case name instead of by its bytes.
void PrintTo(const UsageCase& testCase, std::ostream* out) { *out << testCase.name; }

class AnalyzeCliUsage : public AnalyzeCliProgram, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(AnalyzeCliUsage, ExitsWithItsStatusAndSaysWhy)
{
    const UsageCase& testCase = GetParam();
    // empty.bin is written for every case, because many cases need a readable capture that yields
    // no frames.
    ASSERT_TRUE(WriteFile(Path("empty.bin"), ""));
    std::vector<std::string> arguments;
    // A bare "@" is passed through unchanged, since the size check needs at least one character
    // after the sign.
    for (const std::string& argument : testCase.arguments) {
        // @ names a file in the scratch directory.
        arguments.push_back(argument.size() > 1 && argument[0] == '@' ? Path(argument.substr(1))
                                                                      : argument);
    }
    const ProgramResult result = RunAnalyze(arguments);
    // A signal ends the test at once and shows its number, since the status and text checks below
    // would mean nothing.
    ASSERT_TRUE(result.exited) << "signal " << result.signalNumber;
    EXPECT_EQ(result.exitStatus, testCase.status) << result.errors;
    EXPECT_NE(result.errors.find(testCase.errorText), std::string::npos) << result.errors;
    EXPECT_NE(result.output.find(testCase.outputText), std::string::npos) << result.output;
    // A usage error with no expected output must start standard error with the program name, at
    // offset 0, as in "irtick-analyze: unknown option --bogus".
    if (testCase.status == 2 && testCase.outputText.empty()) {
        EXPECT_EQ(result.errors.find("irtick-analyze: "), 0u) << result.errors;
    }
}

// Status 0 is expected for help, version and analysis, and 2 for bad options and missing or
// unreadable captures. HtmlUnwritable is the one case expecting 1. ShortHelp shows that -h wins
// even after a missing file, and OptionAfterCapture shows that options are still taken after a
// capture name.
INSTANTIATE_TEST_SUITE_P(
    Options, AnalyzeCliUsage,
    ::testing::Values(
        UsageCase{"Help", {"--help"}, 0, "", "Usage: irtick-analyze"},
        UsageCase{"ShortHelp", {"@missing.bin", "-h"}, 0, "", "Usage: irtick-analyze"},
        UsageCase{"Version", {"--version"}, 0, "", std::string("irtick-analyze ") + ANALYZE_CLI_VERSION + "\n"},
        UsageCase{"UnknownLong", {"--bogus"}, 2, "unknown option --bogus", ""},
        UsageCase{"UnknownShort", {"-x"}, 2, "unknown option -x", ""},
        UsageCase{"ValueOnAFlag", {"--json=1", "@empty.bin"}, 2, "option --json takes no value", ""},
        UsageCase{"ValueOnHelp", {"--help=1"}, 2, "option --help takes no value", ""},
        UsageCase{"PortWithoutValue", {"-p"}, 2, "needs a value", ""},
        UsageCase{"SaveWithoutValue", {"--save"}, 2, "needs a value", ""},
        UsageCase{"EmptyPortName", {"--port="}, 2, "needs a port name", ""},
        UsageCase{"TwoForms", {"--json", "--histogram", "@empty.bin"}, 2, "exclude each other", ""},
        UsageCase{"SaveWithoutPort", {"--save", "@out.bin", "@empty.bin"}, 2, "--save needs --port", ""},
        UsageCase{"PortAndCaptures", {"-p", "@empty.bin", "@empty.bin"}, 2, "capture files", ""},
        UsageCase{"CrlfWithPort", {"--crlf", "-p", "@empty.bin"}, 2, "--crlf", ""},
        UsageCase{"MissingFile", {"@missing.bin"}, 2, "missing.bin: No such file", ""},
        UsageCase{"Directory", {"--json", "@."}, 2, "Is a directory", ""},
        UsageCase{"OptionAfterCapture", {"@empty.bin", "--json"}, 0, "", "{\"type\":\"summary\""},
        UsageCase{"EmptyCapture", {"@empty.bin"}, 0, "", "summary: 0 frames, 0 unknown runs\n"},
        UsageCase{"EmptyCaptureJson", {"--json", "@empty.bin"}, 0, "",
                  "{\"type\":\"summary\",\"frames\":0,\"unknown\":0,\"codes\":[],\"file\":"},
        UsageCase{"EmptyCaptureHistogram", {"--histogram", "@empty.bin"}, 0, "", "intervals: 0\n"},
        UsageCase{"HtmlWithoutFile", {"--html"}, 2, "needs a value", ""},
        UsageCase{"HtmlEmptyFileName", {"--html=", "@empty.bin"}, 2, "--html needs a file name", ""},
        UsageCase{"HtmlAndJson", {"--html", "-", "--json", "@empty.bin"}, 2, "exclude each other", ""},
        UsageCase{"HtmlUnwritable", {"--html", "@missing/page.html", "@empty.bin"}, 1,
                  "page.html: No such file", ""},
        UsageCase{"HtmlToStandardOutput", {"--html", "-", "@empty.bin"}, 0, "",
                  "summary: 0 frames, 0 unknown runs\n"}));

TEST_F(AnalyzeCliProgram, EachCaptureIsAnalysedFromAFreshStartAndAnUnreadableOneDoesNotStopTheRest)
{
    // One press gives one frame per capture, so the counts below catch frames that are lost as
    // well as frames that are invented.
    const std::string capture = MakeCapture(directory, {"nec:0x00:0x45:1"});
    ASSERT_FALSE(capture.empty());
    ASSERT_TRUE(WriteFile(Path("a.bin"), capture));
    // The second capture starts with half a frame: it must not finish
    // anything of the first's, nor the first's end start anything here.
    ASSERT_TRUE(WriteFile(Path("b.bin"), capture.substr(0, 10) + capture));
    // The missing file sits between the two good captures: b.bin must still be read, and the run
    // must still end with status 2.
    const ProgramResult result =
        RunAnalyze({"--json", Path("a.bin"), Path("missing.bin"), Path("b.bin")});
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_NE(result.errors.find("missing.bin"), std::string::npos);

    std::vector<JsonValue> summaries;
    const std::vector<ParsedFrame> frames = ParseFrames(result.output, &summaries);
    // Two summaries, not three, because the missing capture gets an error message and no summary.
    ASSERT_EQ(summaries.size(), 2u) << result.output;
    ASSERT_EQ(frames.size(), 2u) << result.output;
    EXPECT_EQ(DescribePresses(frames)[0], DescribePresses(frames)[1]);
    // The summary closes each capture's lines.
    EXPECT_LT(result.output.find("\"start\":" + frames[0].start), result.output.find("summary"));
    // A count of 1 for b.bin means its 10 leading bytes of a cut frame gave nothing and did not
    // merge with the whole frame that follows them.
    for (const JsonValue& summary : summaries) {
        EXPECT_EQ(FindMember(summary, "frames")->numberText, "1") << result.output;
    }
}

TEST_F(AnalyzeCliProgram, ACrlfExpandedCaptureGivesTheSameJsonAsTheCaptureItself)
{
    // Eight percent jitter with seed 7 spreads the mixed presses over varied intervals before the
    // CR and LF bytes are added around and into them.
    std::string capture = MakeCapture(directory, kMixedPresses, 8, 7);
    ASSERT_FALSE(capture.empty());
    // Bytes 10 and 13 in every arrangement, between and inside frames.
    capture = std::string("\n\r\n\r\r") + capture.substr(0, 20) + "\n\n" + capture.substr(20) + "\r";
    // The same bytes are written twice: linux.bin as captured, and windows.bin with every LF
    // expanded to CR LF.
    ASSERT_TRUE(WriteFile(Path("linux.bin"), capture));
    ASSERT_TRUE(WriteFile(Path("windows.bin"), Expanded(capture)));

    const ProgramResult direct = RunAnalyze({"--json", Path("linux.bin")});
    const ProgramResult undone = RunAnalyze({"--json", "--crlf", Path("windows.bin")});
    // The piped run checks that --crlf applies to standard input, named "-", as well as to a named
    // file.
    const ProgramResult piped = RunAnalyze({"--json", "--crlf", "-"}, Expanded(capture));
    ASSERT_TRUE(direct.exited && undone.exited && piped.exited);
    EXPECT_EQ(direct.exitStatus, 0);
    EXPECT_FALSE(ParseFrames(direct.output).empty()) << direct.output;
    // The same but for the file each object names.
    EXPECT_EQ(WithoutFile(undone.output), WithoutFile(direct.output));
    EXPECT_EQ(WithoutFile(piped.output), WithoutFile(direct.output));
    // And without --crlf the expanded capture is read as it stands.
    const ProgramResult asItStands = RunAnalyze({"--json", Path("windows.bin")});
    // This inequality shows that the added CR bytes do change the decode. So the equalities above
    // test what --crlf does, not bytes the analyzer would ignore anyway.
    EXPECT_NE(WithoutFile(asItStands.output), WithoutFile(direct.output));
}

TEST_F(AnalyzeCliProgram, TheSimScriptReplaysTheSamePresses)
{
    std::vector<std::string> items = kMixedPresses;
    items.push_back("us:13500,1125,2250,1125,1125,1125");  // no frame: an unknown run
    const std::string capture = MakeCapture(directory, items, 8, 3);
    ASSERT_FALSE(capture.empty());
    ASSERT_TRUE(WriteFile(Path("capture.bin"), capture));

    // --sim prints a script of items, each ending its line, which is fed back to irtick-sim as the
    // items of a new capture.
    const ProgramResult script = RunAnalyze({"--sim", Path("capture.bin")});
    ASSERT_TRUE(script.exited);
    ASSERT_EQ(script.exitStatus, 0) << script.errors;
    std::vector<std::string> scriptItems;
    size_t start = 0;
    // A last line without a newline fails the test instead of being quietly dropped.
    while (start < script.output.size()) {
        const size_t end = script.output.find('\n', start);
        ASSERT_NE(end, std::string::npos) << "every item ends its line";
        scriptItems.push_back(script.output.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_FALSE(scriptItems.empty());
    // The replay uses no jitter and seed 1, so only the decoded presses can be compared, not the
    // timing.
    const std::string replay = MakeCapture(directory, scriptItems);
    ASSERT_FALSE(replay.empty());
    ASSERT_TRUE(WriteFile(Path("replay.bin"), replay));

    const std::vector<ParsedFrame> original =
        ParseFrames(RunAnalyze({"--json", Path("capture.bin")}).output);
    const std::vector<ParsedFrame> replayed =
        ParseFrames(RunAnalyze({"--json", Path("replay.bin")}).output);
    EXPECT_FALSE(original.empty());
    // Offsets and error are not part of DescribePresses, since the replay's timing differs from
    // the jittered capture it came from.
    EXPECT_EQ(DescribePresses(replayed), DescribePresses(original)) << script.output;
}

// A capture no protocol claims, wrapped bytes (0, 1, 2) in it: --sim
// writes a script that irtick-sim plays (no "no items to play") and whose
// replay has the same unknown intervals.
TEST_F(AnalyzeCliProgram, TheSimScriptOfUnknownTrafficReplaysItsIntervals)
{
    // The length is given explicitly because the literal holds zero bytes, which would end it
    // early as a C string.
    const std::string capture("\x28\x00\x3c\x01\x5a\x02\x46\x28\x64\x07\xc8", 11);
    ASSERT_TRUE(WriteFile(Path("unknown.bin"), capture));
    const ProgramResult script = RunAnalyze({"--sim", Path("unknown.bin")});
    ASSERT_TRUE(script.exited);
    ASSERT_EQ(script.exitStatus, 0) << script.errors;
    EXPECT_EQ(script.output, "us:2560,16384,3840,16448,5760,16512,4480,2560,6400,448,12800\n");

    // The script is a single line, so dropping its final newline leaves the one item irtick-sim
    // needs.
    std::vector<std::string> scriptItems = {script.output.substr(0, script.output.size() - 1)};
    const std::string replay = MakeCapture(directory, scriptItems);
    // Playing the script back without jitter must reproduce the very same bytes, not just the same
    // decode.
    EXPECT_EQ(replay, capture);
    ASSERT_TRUE(WriteFile(Path("replay.bin"), replay));
    // Collects, in order, each unknown object's intervals_us as one space-separated string. Lines
    // that fail to parse, and objects of any other type, are skipped.
    const auto Intervals = [](const std::string& output) {
        std::vector<std::string> runs;
        JsonValue value;
        std::string problem;
        for (size_t start = 0; start < output.size();) {
            const size_t end = output.find('\n', start);
            if (ParseJson(output.substr(start, end - start), &value, &problem) &&
                FindMember(value, "type")->text == "unknown") {
                std::string run;
                for (const JsonValue& item : FindMember(value, "intervals_us")->items) {
                    run += item.numberText + " ";
                }
                runs.push_back(run);
            }
            start = end + 1;
        }
        return runs;
    };
    const std::vector<std::string> original =
        Intervals(RunAnalyze({"--json", Path("unknown.bin")}).output);
    EXPECT_FALSE(original.empty());
    EXPECT_EQ(Intervals(RunAnalyze({"--json", Path("replay.bin")}).output), original);
}

// One protocol's items for irtick-sim, with the press lines DescribePresses must give for them.
struct ProtocolCase {
    const char* name;
    std::vector<std::string> items;
    // The presses DescribePresses gives, in order.
    std::vector<std::string> presses;
};

void PrintTo(const ProtocolCase& testCase, std::ostream* out) { *out << testCase.name; }

class AnalyzeCliProtocols : public AnalyzeCliProgram,
                            public ::testing::WithParamInterface<ProtocolCase> {};

// irtick-sim's bytes with +-8% jitter, under several seeds, decode to the
// codes the items name, in every output form the scripts read.
TEST_P(AnalyzeCliProtocols, TheSimulatorsFramesWithJitterDecodeToTheirCodes)
{
    const ProtocolCase& testCase = GetParam();
    // Four seeds give four jitter patterns of the same presses, and each pattern must decode to
    // the same lines.
    for (uint32_t seed = 1; seed <= 4; ++seed) {
        // The pause:20 item goes first, so the case's first press follows a pause instead of
        // starting the capture.
        std::vector<std::string> items = {"pause:20"};
        items.insert(items.end(), testCase.items.begin(), testCase.items.end());
        const std::string capture = MakeCapture(directory, items, 8, seed);
        ASSERT_FALSE(capture.empty());
        // The capture is piped through standard input as "-", so no file is written for each seed.
        const ProgramResult result = RunAnalyze({"--json", "-"}, capture);
        ASSERT_TRUE(result.exited);
        EXPECT_EQ(result.exitStatus, 0);
        const std::vector<ParsedFrame> frames = ParseFrames(result.output);
        EXPECT_EQ(DescribePresses(frames), testCase.presses) << "seed " << seed << "\n" << result.output;
        for (const ParsedFrame& frame : frames) {
            // The bound of 12 sits above the 8 percent jitter applied to the capture.
            EXPECT_LE(frame.errorPercent, 12.0) << "seed " << seed;
        }
    }
}

// These strings fix how a count item decodes for each protocol. NEC and JVC with 2 give one frame
// with r2, while Sony12, Samsung32 and RCA with 2 give two identical frames with r0. For RC5 and
// RC6, the last field shows up as the toggle.
INSTANTIATE_TEST_SUITE_P(
    Simulator, AnalyzeCliProtocols,
    ::testing::Values(
        ProtocolCase{"Nec", {"nec:0x00:0x45:2", "nec:0x1234:0x08"},
                     {"NEC 0/69 BA45FF00 r2 tnull", "NEC 4660/8 F7081234 r0 tnull"}},
        ProtocolCase{"Sony12", {"sony12:0x15:0x01:2"},
                     {"Sony 1/21 00095 r0 tnull", "Sony 1/21 00095 r0 tnull"}},
        ProtocolCase{"Sony15", {"sony15:0x12:0x4B:1"}, {"Sony 75/18 02592 r0 tnull"}},
        ProtocolCase{"Sony20", {"sony20:0x12:0x05:0x3C:1"}, {"Sony 5/18 3C292 r0 tnull"}},
        ProtocolCase{"Samsung32", {"samsung:0x07:0x02:2"},
                     {"Samsung32 7/2 FD020707 r0 tnull", "Samsung32 7/2 FD020707 r0 tnull"}},
        ProtocolCase{"Jvc", {"jvc:0x03:0x2A:2", "jvc:0x10:0x01"},
                     {"JVC 3/42 2A03 r2 tnull", "JVC 16/1 0110 r0 tnull"}},
        ProtocolCase{"Lg", {"lg:0x88C0051:1"}, {"LG 136/49157 88C0051 r1 tnull"}},
        ProtocolCase{"Kaseikyo", {"kaseikyo:0x2002:0xBC3D0D00"},
                     {"Kaseikyo null/null BC3D0D002002 r0 tnull"}},
        ProtocolCase{"Sharp", {"sharp:0x11:0x5A"}, {"Sharp 17/90 2B51 r0 tnull"}},
        ProtocolCase{"Denon", {"denon:0x0C:0x4D"}, {"Denon 12/77 09AC r0 tnull"}},
        ProtocolCase{"Nec42", {"nec42:0x1ABC:0x07:1"}, {"NEC42 6844/7 3E01CA87ABC r1 tnull"}},
        ProtocolCase{"Rca", {"rca:0xA:0x5C:2"},
                     {"RCA 10/92 A5C5A3 r0 tnull", "RCA 10/92 A5C5A3 r0 tnull"}},
        ProtocolCase{"Rc5", {"rc5:0x05:0x35:1", "rc5:0x05:0x75:0"},
                     {"RC5 5/53 3975 r0 t1", "RC5 5/117 2175 r0 t0"}},
        ProtocolCase{"Rc6", {"rc6:0x1A:0x0C:0", "rc6:0x1A:0x0D:1"},
                     {"RC6 26/12 101A0C r0 t0", "RC6 26/13 111A0D r0 t1"}},
        // The capture's last frame ends in a bit that starts a burst (RC6: 0,
        // RC5: 1): its last byte is that burst's interval, no pause follows.
        ProtocolCase{"Rc6EndingInZeroLast", {"rc6:0x1A:0x0D:0", "rc6:0x1A:0x0C:1"},
                     {"RC6 26/13 101A0D r0 t0", "RC6 26/12 111A0C r0 t1"}},
        ProtocolCase{"Rc5EndingInOneLast", {"rc5:0x05:0x02:0", "rc5:0x05:0x03:1"},
                     {"RC5 5/2 3142 r0 t0", "RC5 5/3 3943 r0 t1"}}));

TEST_F(AnalyzeCliProgram, RandomBytesAndTruncatedFramesNeverCrashAndStayParsable)
{
    constexpr size_t kRandomInputs = 4;
    // A fixed seed makes the random inputs the same on every run, so a failure can be repeated.
    std::mt19937 random(20261211);
    std::vector<std::string> inputs;
    for (size_t round = 0; round < kRandomInputs; ++round) {
        // Each random input is 64 KiB, every byte taken from the low 8 bits of one generator draw.
        std::string bytes(64 * 1024, '\0');
        for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
        inputs.push_back(bytes);
    }
    const std::string capture = MakeCapture(directory, kMixedPresses);
    ASSERT_FALSE(capture.empty());
    const std::vector<ParsedFrame> whole = ParseFrames(RunAnalyze({"--json", "-"}, capture).output);
    ASSERT_FALSE(whole.empty());
    // For every third length, both a prefix and a suffix of the capture are added. After the
    // random inputs, prefixes therefore sit at even offsets and suffixes at odd ones, which the
    // prefix test below relies on.
    for (size_t length = 1; length < capture.size(); length += 3) {
        inputs.push_back(capture.substr(0, length));
        inputs.push_back(capture.substr(capture.size() - length));
    }

    for (size_t index = 0; index < inputs.size(); ++index) {
        const ProgramResult result = RunAnalyze({"--json", "-"}, inputs[index]);
        ASSERT_TRUE(result.exited) << "input " << index << ": signal " << result.signalNumber;
        ASSERT_EQ(result.exitStatus, 0) << "input " << index;
        std::vector<JsonValue> summaries;
        const std::vector<ParsedFrame> frames = ParseFrames(result.output, &summaries);
        // Every input, however broken, must give exactly one summary, and its frame count must
        // equal the number of frame lines printed.
        ASSERT_EQ(summaries.size(), 1u) << "input " << index;
        EXPECT_EQ(FindMember(summaries[0], "frames")->numberText, std::to_string(frames.size()));
        // Only prefixes are compared with the whole capture's frames; random inputs and suffixes
        // only have to exit with status 0 and stay parsable.
        const bool prefix = index >= kRandomInputs && (index - kRandomInputs) % 2 == 0;
        if (!prefix) continue;
        const std::vector<std::string> expected = FramesBefore(whole, inputs[index].size());
        std::vector<std::string> found;
        for (const ParsedFrame& frame : frames) {
            found.push_back(frame.start + " " + DescribePresses({frame})[0]);
        }
        // Frames found at or past the cut may differ, so only the first expected.size() found
        // frames are compared. Finding fewer than expected still fails, because the sizes then
        // differ.
        found.resize(std::min(found.size(), expected.size()));
        EXPECT_EQ(found, expected) << "cut after " << inputs[index].size() << " bytes";
    }
    // The other forms take the same bytes.
    for (const char* form : {"--histogram", "--sim"}) {
        const ProgramResult result = RunAnalyze({form, "-"}, inputs[0]);
        EXPECT_TRUE(result.exited && result.exitStatus == 0) << form;
    }
    const ProgramResult text = RunAnalyze({"-"}, inputs[0]);
    EXPECT_TRUE(text.exited && text.exitStatus == 0);
    EXPECT_NE(text.output.find("summary: "), std::string::npos);
}
