// irtick-analyze -p on a pseudo-terminal, as the foreground job of a
// terminal of its own (the end-to-end harness, starting irtick-analyze):
// frames shown as they come, --save complete, the receiver powered down
// DTR first, the summary written and the terminal restored, whether a key
// or Ctrl+C ends the run.

#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "analyze_cli_program.h"
#include "e2e_fixture.h"

namespace {

struct LiveEndCase {
    const char* name;
    std::string keys;  // typed on the terminal to end the run
};

void PrintTo(const LiveEndCase& testCase, std::ostream* out) { *out << testCase.name; }

class AnalyzeCliLive : public IrtickE2eTest, public ::testing::WithParamInterface<LiveEndCase> {};

// The JSON lines of the terminal's output: standard error, the terminal
// too, carries the run's messages.
std::string JsonLinesOf(const std::string& output)
{
    std::string lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        if (output.compare(start, 1, "{") == 0) lines += output.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return lines;
}

// The part of the terminal's output after the line that holds `text`.
std::string LinesAfter(const std::string& output, const std::string& text)
{
    const size_t at = output.find(text);
    return at == std::string::npos ? std::string() : output.substr(at);
}

}  // namespace

TEST_P(AnalyzeCliLive, ShowsFramesAsTheyComeSavesEveryByteAndEndsInOrder)
{
    // Two presses, recorded apart: the line is silent between them.
    const std::string nec = MakeCapture(scratchDirectory, {"nec:0x00:0x45:1"});
    // The first burst after the silence ends the pause (a byte of any
    // value), then the Sony frame's own bytes follow.
    const std::string sony = "\x80" + MakeCapture(scratchDirectory, {"sony12:0x15:0x01:1"});
    ASSERT_FALSE(nec.empty() || sony.size() < 2);
    const std::string sent = nec + sony;
    const std::string savePath = ScratchPath("saved.bin");
    // --save appends: what the file held stays in front.
    const std::string earlier = "\xd3\x12";
    ASSERT_TRUE(WriteFile(savePath, earlier));
    const std::string logPath = ScratchPath("modem.log");

    IrtickLaunch launch;
    launch.arguments = {"--json", "-p", port.slavePath, "--save", savePath};
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForPowerUp(run, logPath, port.slavePath, kPowerUpTimeoutMs)) << run->output;

    // The NEC press shows before the run ends.
    ASSERT_TRUE(WriteAll(port.master, nec));
    EXPECT_TRUE(ReadTerminalUntil(run, "\"protocol\":\"NEC\"", kOutputTimeoutMs)) << run->output;
    ASSERT_TRUE(WriteAll(port.master, sony));
    EXPECT_TRUE(WaitFor(run, [&] { return ReadFileBytes(savePath).size() == earlier.size() + sent.size(); },
                        kOutputTimeoutMs));

    ASSERT_TRUE(TypeKeys(run, GetParam().keys));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs)) << run->output;
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0));
    DrainTerminal(run);

    EXPECT_EQ(ReadFileBytes(savePath), earlier + sent);
    std::vector<JsonValue> summaries;
    const std::vector<ParsedFrame> frames = ParseFrames(JsonLinesOf(run->output), &summaries);
    ASSERT_EQ(summaries.size(), 1u) << Printable(run->output);
    EXPECT_EQ(FindMember(summaries[0], "frames")->numberText, std::to_string(frames.size()));
    EXPECT_EQ(DescribePresses(frames),
              (std::vector<std::string>{"NEC 0/69 BA45FF00 r1 tnull", "Sony 1/21 00095 r0 tnull"}));
    EXPECT_TRUE(LinesAfter(run->output, "\"type\":\"summary\"").find("\"type\":\"frame\"") ==
                std::string::npos);

    // Powered down DTR first, then RTS.
    const std::vector<LineState> changes = LineStateChanges(ReadModemLog(logPath), port.slavePath);
    ASSERT_GE(changes.size(), 2u);
    const LineState& dtrLow = changes[changes.size() - 2];
    const LineState& bothLow = changes.back();
    EXPECT_EQ(DescribeLineState(dtrLow), DescribeLineState(LineState{0, true, false}));
    EXPECT_EQ(DescribeLineState(bothLow), DescribeLineState(LineState{0, false, false}));

    termios after{};
    ASSERT_EQ(tcgetattr(run->terminal.slave, &after), 0);
    EXPECT_EQ(DescribeTermiosDifferences(run->terminalBefore, after), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, AnalyzeCliLive,
                         ::testing::Values(LiveEndCase{"AnyKey", "q"},
                                           LiveEndCase{"CtrlC", "\x03"}));

// The segments of the terminal line that shows `data`, as redrawn in place
// ('\r' between them); empty when no line or several lines show it.
std::vector<std::string> RedrawsOfLine(const std::string& output, const std::string& data)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    std::string line;
    while (std::getline(stream, line)) {
        if (line.find(data) != std::string::npos) lines.push_back(line);
    }
    std::vector<std::string> redraws;
    if (lines.size() != 1) return redraws;
    std::istringstream segments(lines[0]);
    while (std::getline(segments, line, '\r')) {
        if (line.find(data) != std::string::npos) redraws.push_back(line);
    }
    return redraws;
}

// A frame shows as soon as the pause after it is known (the read ends at
// the 20 ms gap after the frame's last byte), not after a whole idle read
// (132 ms more); on the terminal a held button's line counts its repeats
// up in place.  The median delay is printed.
TEST_F(IrtickE2eTest, AnalyzeLiveShowsAFrameAtThePauseAfterItAndCountsRepeatsInPlace)
{
    IrtickLaunch launch;
    launch.arguments = {"-p", port.slavePath};
    const std::string logPath = ScratchPath("modem.log");
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForPowerUp(run, logPath, port.slavePath, kPowerUpTimeoutMs)) << run->output;

    const int kPresses = 7;
    std::vector<double> delays;
    for (int press = 0; press < kPresses; ++press) {
        const int command = 0x45 + press;
        const std::string frame = MakeCapture(scratchDirectory, {"nec:0x00:" + std::to_string(command)});
        ASSERT_FALSE(frame.empty());
        char data[16];
        std::snprintf(data, sizeof data, "%02X%02XFF00", (~command) & 0xFF, command);
        // The first burst of a press ends the pause before it: a byte of
        // any value (none before the first press).
        const std::string sent = press == 0 ? frame : "\x80" + frame;
        const auto began = std::chrono::steady_clock::now();
        ASSERT_TRUE(WriteAll(port.master, sent));
        ASSERT_TRUE(ReadTerminalUntil(run, data, kOutputTimeoutMs)) << Printable(run->output);
        delays.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
        ReadTerminalFor(run, 200);  // the line closes: an idle read passes
    }
    std::sort(delays.begin(), delays.end());
    const double median = delays[delays.size() / 2];
    std::printf("live: a frame shows %.1f ms (median of %d) after its last byte\n", median, kPresses);
    // An idle read alone takes 132 ms after the 20 ms gap: generous bounds
    // for a loaded machine, still short of that.
    EXPECT_LT(median, 120.0);

    // A held button: the frame, then NEC repeat frames 108 ms apart, each
    // its pause byte and its 11.25 ms value.
    const std::string held = MakeCapture(scratchDirectory, {"nec:0x00:0x60"});
    ASSERT_TRUE(WriteAll(port.master, "\x80" + held));
    ASSERT_TRUE(ReadTerminalUntil(run, "9F60FF00", kOutputTimeoutMs)) << Printable(run->output);
    for (int repeat = 0; repeat < 3; ++repeat) {
        std::this_thread::sleep_for(std::chrono::milliseconds(108 - 11));
        ASSERT_TRUE(WriteAll(port.master, std::string("\xE7")));
        std::this_thread::sleep_for(std::chrono::milliseconds(11));
        ASSERT_TRUE(WriteAll(port.master, std::string("\xB0")));
    }
    ReadTerminalFor(run, 400);
    const std::vector<std::string> redraws = RedrawsOfLine(run->output, "9F60FF00");
    ASSERT_GE(redraws.size(), 2u) << Printable(run->output);
    EXPECT_NE(redraws.front().find("9F60FF00            0"), std::string::npos) << Printable(redraws.front());
    EXPECT_NE(redraws.back().find("9F60FF00            3"), std::string::npos) << Printable(redraws.back());

    ASSERT_TRUE(TypeKeys(run, "q"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs)) << run->output;
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0));
    // The summary counts each press once.
    EXPECT_NE(run->output.find("summary: 8 frames"), std::string::npos) << Printable(run->output);
}

TEST_F(IrtickE2eTest, AnalyzeLiveOnAPortThatCannotBeOpenedExitsWith2AndPowersNothing)
{
    IrtickLaunch launch;
    launch.arguments = {"-p", ScratchPath("nothere")};
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs));
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(2));
    EXPECT_NE(run->output.find("Error opening port: "), std::string::npos) << run->output;
}

TEST_F(IrtickE2eTest, AnalyzeLiveCtrlCDuringThePowerUpPauseStillEndsInOrder)
{
    const std::string logPath = ScratchPath("modem.log");
    IrtickLaunch launch;
    launch.arguments = {"-p", port.slavePath};
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    // Both lines low: the pause before the power-up has begun.
    ASSERT_TRUE(WaitFor(
        run,
        [&] {
            for (const LineState& state : LineStateChanges(ReadModemLog(logPath), port.slavePath)) {
                if (!state.rts && !state.dtr) return true;
            }
            return false;
        },
        kPowerUpTimeoutMs));
    ASSERT_TRUE(TypeKeys(run, "\x03"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs)) << Printable(run->output);
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0));
    EXPECT_NE(run->output.find("summary: 0 frames"), std::string::npos) << Printable(run->output);
    const std::vector<LineState> changes = LineStateChanges(ReadModemLog(logPath), port.slavePath);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(DescribeLineState(changes.back()), DescribeLineState(LineState{0, false, false}));
}

// Without a capture on the command line irtick-analyze reads standard
// input; from a terminal it says so on standard error (the terminal too)
// and Ctrl+D ends the capture.  From a file it says nothing.
TEST_F(IrtickE2eTest, AnalyzeSaysWhatItWaitsForWhenStandardInputIsATerminal)
{
    IrtickLaunch launch;
    launch.arguments = {"--json"};
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    EXPECT_TRUE(ReadTerminalUntil(
        run, "irtick-analyze: reading a capture from standard input; Ctrl+D ends it\r\n",
        kOutputTimeoutMs))
        << run->output;
    ASSERT_TRUE(TypeKeys(run, "\x04"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs)) << run->output;
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0));
    EXPECT_NE(run->output.find("{\"type\":\"summary\",\"frames\":0,\"unknown\":0,\"codes\":[],"
                               "\"file\":null}"),
              std::string::npos)
        << run->output;

    ASSERT_TRUE(WriteFile(ScratchPath("empty.bin"), ""));
    IrtickLaunch fromFile;
    fromFile.arguments = {"--json"};
    fromFile.standardInputFile = ScratchPath("empty.bin");
    IrtickRun* quiet = Start(fromFile);
    ASSERT_NE(quiet, nullptr);
    ASSERT_TRUE(WaitForExit(quiet, kExitTimeoutMs));
    DrainTerminal(quiet);
    EXPECT_EQ(quiet->output.find("reading a capture"), std::string::npos) << quiet->output;
}

// A line silent for 10 s after the power-up: one message on standard error
// (the terminal) with the likely causes, not before; the run goes on.
TEST_F(IrtickE2eTest, AnalyzeLiveSaysOnceWhenNoByteCameForTenSeconds)
{
    const std::string logPath = ScratchPath("modem.log");
    IrtickLaunch launch;
    launch.arguments = {"--json", "-p", port.slavePath};
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForPowerUp(run, logPath, port.slavePath, kPowerUpTimeoutMs)) << run->output;
    const long long poweredUp = MonotonicMilliseconds();

    const std::string notice = "irtick-analyze: no byte from " + port.slavePath + " in 10 s";
    constexpr int kNoticeWithinMs = 10000 + kOutputTimeoutMs;
    ASSERT_TRUE(ReadTerminalUntil(run, notice, kNoticeWithinMs)) << run->output;
    // Power-up is seen a little after it happened: a generous lower bound.
    EXPECT_GE(MonotonicMilliseconds() - poweredUp, 9000);
    ReadTerminalFor(run, 600);
    ASSERT_TRUE(IsRunning(run)) << DescribeEnd(*run);
    for (const char* cause : {"DTR and RTS", "TTL-level", "RS-232", "ModemManager", "brltty"}) {
        EXPECT_NE(run->output.find(cause), std::string::npos) << cause;
    }
    EXPECT_EQ(run->output.find(notice), run->output.rfind(notice)) << "said more than once";

    ASSERT_TRUE(TypeKeys(run, "q"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs)) << run->output;
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0));
}

// Live --html: a row and diagram per frame as it comes, and one page end
// when the run ends.
TEST_F(IrtickE2eTest, AnalyzeLiveWritesOneWholePage)
{
    const std::string nec = MakeCapture(scratchDirectory, {"nec:0x00:0x45:1"});
    ASSERT_FALSE(nec.empty());
    const std::string page = ScratchPath("live.html");
    const std::string logPath = ScratchPath("modem.log");
    IrtickLaunch launch;
    launch.arguments = {"--html", page, "-p", port.slavePath};
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForPowerUp(run, logPath, port.slavePath, kPowerUpTimeoutMs)) << run->output;
    ASSERT_TRUE(WriteAll(port.master, nec));
    EXPECT_TRUE(WaitFor(run, [&] { return ReadFileBytes(page).find("BA45FF00") != std::string::npos; },
                        kOutputTimeoutMs));
    ASSERT_TRUE(TypeKeys(run, "q"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs)) << run->output;
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0));
    const std::string html = ReadFileBytes(page);
    EXPECT_EQ(html.find("<!DOCTYPE html>"), 0u);
    EXPECT_NE(html.find("<svg class=\"d\""), std::string::npos);
    size_t ends = 0;
    for (size_t at = html.find("</html>"); at != std::string::npos; at = html.find("</html>", at + 1)) ++ends;
    EXPECT_EQ(ends, 1u);
    EXPECT_EQ(html.compare(html.size() - 8, 8, "</html>\n"), 0);
}
