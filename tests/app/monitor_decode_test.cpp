// The monitor loop with the real decoders: keys that only add line breaks
// come between the fields of a frame and leave its decoding alone.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/monitor_loop.h"
#include "app/run_options.h"
#include "decode/nec_decoder.h"
#include "decode/sony_decoder.h"
#include "fakes/fake_console.h"
#include "fakes/fake_serial_api.h"
#include "link/receiver_port.h"

namespace {

constexpr int kEnter = 13;
constexpr int kSpace = 32;
constexpr int kQuitKey = 'q';

std::vector<unsigned char> FrameBits(unsigned char leader, uint32_t code, int bits,
                                     unsigned char zero, unsigned char one)
{
    std::vector<unsigned char> bytes = {leader};
    for (int bit = 0; bit < bits; ++bit) bytes.push_back(((code >> bit) & 1u) ? one : zero);
    return bytes;
}

std::string Fields(const std::vector<unsigned char>& bytes)
{
    std::string text;
    for (unsigned char byte : bytes) {
        char field[8];
        std::snprintf(field, sizeof field, "%3u ", static_cast<unsigned>(byte));
        text += field;
    }
    return text;
}

class MonitorDecode : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeSerial();
        ResetFakeConsole();
        necDecoder = NecDecoder{};
        sonyDecoder = SonyDecoder{};
        receiverPort = FakePortHandle();
    }
};

TEST_F(MonitorDecode, EnterAndSpaceInMidFrameLeaveTheDecodersAlone)
{
    // An NEC frame (32 bits) and a 12-bit Sony frame (11 bit values), each
    // cut into reads with Enter and Space pressed between them.
    const std::vector<unsigned char> nec = FrameBits(211, 0xBA45FF00u, 32, 18, 35);
    const std::vector<unsigned char> sony = FrameBits(47, 0xF5u, 11, 19, 28);
    const std::vector<unsigned char> necHead(nec.begin(), nec.begin() + 10);
    const std::vector<unsigned char> necMiddle(nec.begin() + 10, nec.begin() + 20);
    const std::vector<unsigned char> necTail(nec.begin() + 20, nec.end());
    const std::vector<unsigned char> sonyHead(sony.begin(), sony.begin() + 5);
    const std::vector<unsigned char> sonyTail(sony.begin() + 5, sony.end());
    fakeReads = {{necHead, {kEnter}}, {necMiddle, {kSpace}}, {necTail, {}},
                 {sonyHead, {kSpace, kEnter}}, {{}, {}}, {sonyTail, {kQuitKey}}};

    const char* arguments[] = {"irtick", "-n", "-s12"};
    RunMonitor(ParseRunOptions(3, arguments));
    const std::string expected = Fields(necHead) + "\n\n" + Fields(necMiddle) + "\n" +
                                 Fields(necTail) + "\nNEC Code: BA45FF00\n" + Fields(sonyHead) +
                                 "\n" + "\n\n" + Fields(sonyTail) + "\nSony Code: 000F5\n";
    EXPECT_EQ(fakeConsoleOutput, expected);
    EXPECT_TRUE(fakeReads.empty());
}

RunOptions Options(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "irtick");
    return ParseRunOptions(static_cast<int>(arguments.size()), arguments.data());
}

// Runs the loop over the scripted reads and gives what it printed.
std::string RunLoop(const RunOptions& options, const std::vector<FakeRead>& reads)
{
    fakeReads.assign(reads.begin(), reads.end());
    RunMonitor(options);
    EXPECT_TRUE(fakeReads.empty()) << "the loop ended before the script did";
    return fakeConsoleOutput;
}

// Recording into a file with standard error on a terminal: after the
// first two seconds, the status line counts bytes, seconds and the codes
// printed; it is redrawn at most every 250 ms and only when it changed, and
// erased before the port closes.  Standard output is the same as without
// it.
TEST_F(MonitorDecode, StatusLineWhileRecordingCountsBytesSecondsAndCodes)
{
    const std::vector<unsigned char> nec = FrameBits(211, 0xBA45FF00u, 32, 18, 35);
    const std::vector<unsigned char> sony = FrameBits(47, 0xF5u, 11, 19, 28);
    const std::vector<FakeRead> reads = {
        {{nec.begin(), nec.begin() + 16}, {}, true, -1, 1000},
        {{nec.begin() + 16, nec.begin() + 32}, {}, true, -1, 500},
        {{nec.begin() + 32, nec.end()}, {}, true, -1, 400},  // the code at 1900 ms: not yet shown
        {{}, {}, true, -1, 100},                            // 2000 ms: the first showing
        {sony, {}, true, -1, 100},                          // 2100 ms: too soon
        {{}, {}, true, -1, 100},                            // 2200 ms: too soon
        {{}, {}, true, -1, 100},                            // 2300 ms: redrawn
        {{}, {}, true, -1, 300},                            // 2600 ms: nothing changed
        {{}, {}, true, -1, 400},                            // 3000 ms: 3 s
        {{}, {kQuitKey}, true, -1, 100},
    };
    const RunOptions options = Options({"-n", "-s12"});
    const std::string onTerminal = RunLoop(options, reads);
    EXPECT_TRUE(fakeStatusTranscript.empty()) << "standard output on a terminal shows no status";

    ResetFakeSerial();
    ResetFakeConsole();
    receiverPort = FakePortHandle();
    fakeOutputInteractive = false;
    fakeOutputFileOrPipe = true;
    necDecoder = NecDecoder{};
    sonyDecoder = SonyDecoder{};
    EXPECT_EQ(RunLoop(options, reads), onTerminal);
    EXPECT_EQ(fakeStatusTranscript,
              "[irtick: 33 bytes, 2 s, NEC codes: 1, Sony codes: 0]"
              "[irtick: 45 bytes, 2 s, NEC codes: 1, Sony codes: 1]"
              "[irtick: 45 bytes, 3 s, NEC codes: 1, Sony codes: 1]"
              "[]");
    ASSERT_GE(fakeSerialCalls.size(), 3u);
    EXPECT_EQ(fakeSerialCalls[fakeSerialCalls.size() - 3], "EscapeSerialFunction CLRDTR");
}

// No status where nobody looks at it (standard error redirected too) or
// nothing is recorded (/dev/null), none for a run shorter than its first
// showing, and no codes in character mode, where the decoders do not run.
TEST_F(MonitorDecode, StatusLineOnlyWhileRecordingForATerminalWithoutCodesInCharacterMode)
{
    struct StatusCase {
        bool outputFileOrPipe;
        bool errorInteractive;
        std::vector<const char*> arguments;
        DWORD runMilliseconds;
        std::string transcript;
    };
    const StatusCase cases[] = {
        {true, false, {"-n"}, 3000, ""},
        {false, true, {"-n"}, 3000, ""},
        {true, true, {"-n"}, 1900, ""},
        {true, true, {"-a", "-n", "-s12"}, 3000, "[irtick: 2 bytes, 3 s][]"},
    };
    for (const StatusCase& c : cases) {
        ResetFakeSerial();
        ResetFakeConsole();
        receiverPort = FakePortHandle();
        fakeOutputInteractive = false;
        fakeOutputFileOrPipe = c.outputFileOrPipe;
        fakeErrorInteractive = c.errorInteractive;
        RunLoop(Options(c.arguments), {{{72, 105}, {}, true, -1, c.runMilliseconds}, {{}, {kQuitKey}}});
        EXPECT_EQ(fakeStatusTranscript, c.transcript)
            << c.outputFileOrPipe << c.errorInteractive << c.runMilliseconds;
    }
}

}  // namespace
