/*
 * Tests the monitor loop and the program entry against fake serial and console layers. Each test
 * scripts reads (bytes plus the keys pressed with them) into fakeReads, runs RunMonitor or
 * RunIrtick, then compares the printed text and the logged serial calls. The fixture resets both
 * fakes and installs a fake port handle. Tests that loop over cases call SetUp again per case, so
 * no script, output or call log carries over. Tests that enter through RunIrtick first set
 * receiverPort to null, and their call logs then begin with OpenSerialDevice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/irtick_main.h"
#include "app/monitor_loop.h"
#include "app/run_options.h"
#include "fakes/fake_console.h"
#include "fakes/fake_serial_api.h"
#include "link/receiver_port.h"

namespace {

// Any key other than Enter and Space ends the loop, so each script puts this key on its last read
// to stop the run once the reads are used up.
constexpr int kQuitKey = 'q';

class MonitorLoop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetFakeSerial();
        ResetFakeConsole();
        receiverPort = FakePortHandle();
    }

    // Prepends the program name, because the parser reads its arguments as a full command line;
    // the vector is taken by value so the caller's list stays unchanged.
    static RunOptions Options(std::vector<const char*> arguments)
    {
        arguments.insert(arguments.begin(), "irtick");
        return ParseRunOptions(static_cast<int>(arguments.size()), arguments.data());
    }

    // Runs the loop over the scripted reads and gives what it printed.
    static std::string Run(const RunOptions& options, std::vector<FakeRead> reads)
    {
        // The fake hands out one script entry per read. An entry left over afterwards means the
        // loop met a quit key early or stopped for another reason. The returned text is all
        // console output since the last reset.
        fakeReads.assign(reads.begin(), reads.end());
        RunMonitor(options);
        EXPECT_TRUE(fakeReads.empty()) << "the loop ended before the script did";
        return fakeConsoleOutput;
    }

    // Gives the serial calls logged after the final ReadSerialDevice by clearing the list at each
    // read. For example, Read, CLRDTR, Read, CLRDTR, CLRRTS, Close gives the last three; with no
    // read logged it gives every call.
    static std::vector<std::string> CallsAfterLastRead()
    {
        std::vector<std::string> calls;
        for (const std::string& call : fakeSerialCalls) {
            // rfind with position 0 only matches at the start, so this is a prefix test that also
            // catches "ReadSerialDevice 16".
            if (call.rfind("ReadSerialDevice", 0) == 0) {
                calls.clear();
            } else {
                calls.push_back(call);
            }
        }
        return calls;
    }
};

// Arguments after the program name, the bytes delivered in one read that ends with the quit key,
// and the exact console text expected.
struct DisplayCase {
    std::vector<const char*> arguments;
    std::vector<unsigned char> bytes;
    std::string expected;
};

TEST_F(MonitorLoop, ShowsEachByteInTheChosenDisplay)
{
    const std::vector<unsigned char> mixed = {211, 18, 35, 0, 1, 2, 3, 255};
    // By default each byte prints as a three-wide field and a space, with 0, 1 and 2 shown as 256
    // to 258; -r prints them unchanged. -t prints microseconds, 64 per tick: 211 gives 13504 and a
    // wrapped 0 gives 256 × 64 = 16384. -a writes the bytes as raw text, and no decoder output
    // appears even with -n and -s12.
    const DisplayCase cases[] = {
        {{}, mixed, "211  18  35 256 257 258   3 255 "},
        {{"-r"}, mixed, "211  18  35   0   1   2   3 255 "},
        {{"-t"}, mixed, "  13504    1152    2240   16384   16448   16512     192   16320 "},
        {{"-t", "-r"}, {0, 2, 3}, "      0     128     192 "},
        {{"-a"}, {72, 105}, "Hi"},
        {{"-a", "-t", "-r", "-n", "-s12"}, {0, 10, 13, 200, 255, 1},
         std::string("\0\n\r\xC8\xFF\x01", 6)},
    };
    for (const DisplayCase& c : cases) {
        // TEST_F runs SetUp once per test, so each case resets the fakes itself; without this,
        // output and calls from earlier cases would accumulate.
        SetUp();
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
        EXPECT_EQ(Run(Options(c.arguments), {{c.bytes, {kQuitKey}}}), c.expected);
    }
}

TEST_F(MonitorLoop, FieldsOfOneReadComeBeforeAKeysText)
{
    // Enter and Space pressed together while a burst arrives: all fields of
    // the read first, then Enter's text, then the next read, then Space's.
    const std::string output = Run(Options({}), {
                                                    {{211, 18, 35}, {13, 32}},
                                                    {{176}, {}},
                                                    {{}, {kQuitKey}},
                                                });
    // Enter's text is two line breaks and Space's is one. Space's break comes only after 176, the
    // next read's field.
    EXPECT_EQ(output, "211  18  35 \n\n176 \n");
    // Each scripted entry costs one 16-byte read request, so handling the second key took one more
    // read.
    EXPECT_EQ(std::count(fakeSerialCalls.begin(), fakeSerialCalls.end(), "ReadSerialDevice 16"), 3);
}

TEST_F(MonitorLoop, AnyOtherKeyClosesThePortAndEndsTheLoop)
{
    // Letters, Escape, the first codes of extended keys, Ctrl+C as a byte,
    // and a console that failed between the test and the read.
    for (int key : {int{'q'}, int{'x'}, 27, 0, 224, 3, 10, -1}) {
        SetUp();
        SCOPED_TRACE(key);
        // An empty read followed by an ending key prints nothing at all.
        EXPECT_EQ(Run(Options({}), {{{}, {key}}}), "");
        const std::vector<std::string> expected = {
            "EscapeSerialFunction CLRDTR", "EscapeSerialFunction CLRRTS", "CloseSerialDevice"};
        // Shutdown lowers DTR, then RTS, then closes the device, with no read in between.
        EXPECT_EQ(CallsAfterLastRead(), expected);
        // Closing also clears the shared port handle.
        EXPECT_EQ(receiverPort, nullptr);
    }
}

TEST_F(MonitorLoop, FailedReadCountsAsNoBytes)
{
    FakeRead failed;
    failed.succeeds = false;
    failed.bytes = {99};
    // The failed read's byte 99 is never shown; only the next read's 5 appears.
    const std::string output = Run(Options({}), {failed, {{5}, {kQuitKey}}});
    EXPECT_EQ(output, "  5 ");
}

TEST_F(MonitorLoop, DecodersGetTicksAfterTheFieldNecBeforeSony)
{
    // Each byte's field is printed before the NEC decoder gets it, and NEC before Sony with its
    // frame length. The decoders get the wrapped value (1 gives 257) unless -r is set, and the raw
    // tick count even under -t. -s16 is rejected, so no Sony call appears. With -a neither decoder
    // runs.
    const DisplayCase cases[] = {
        {{"-n", "-s12"}, {19, 1}, " 19 <N19><S19/12>257 <N257><S257/12>"},
        {{"-s20", "-n"}, {211}, "211 <N211><S211/20>"},
        {{"-t", "-n", "-s15"}, {211}, "  13504 <N211><S211/15>"},
        {{"-n", "-r"}, {1}, "  1 <N1>"},
        {{"-s15"}, {47}, " 47 <S47/15>"},
        {{"-s16", "-n"}, {47}, " 47 <N47>"},
        {{"-a", "-n", "-s12"}, {'4', '7'}, "47"},
    };
    for (const DisplayCase& c : cases) {
        SetUp();
        SCOPED_TRACE(testing::PrintToString(std::vector<std::string>(c.arguments.begin(), c.arguments.end())));
        EXPECT_EQ(Run(Options(c.arguments), {{c.bytes, {kQuitKey}}}), c.expected);
    }
}

TEST_F(MonitorLoop, IntervalValueTable)
{
    // With correction only 0, 1 and 2 gain 256; every other byte, and every byte without
    // correction, comes back unchanged.
    for (unsigned byte = 0; byte < 256; ++byte) {
        const unsigned wrapped = byte < 3 ? byte + 256 : byte;
        EXPECT_EQ(FormIntervalValue(static_cast<unsigned char>(byte), true), wrapped);
        EXPECT_EQ(FormIntervalValue(static_cast<unsigned char>(byte), false), byte);
    }
}

TEST_F(MonitorLoop, EntryGivesMinusOneAfterAFailedOpenAndDoesNothingElse)
{
    receiverPort = nullptr;
    fakeOpenFails = true;
    fakeOpenError = 2;
    fakeWaitingKeys.push_back(13);
    const char* arguments[] = {"irtick", "-pnothere", "-n"};
    EXPECT_EQ(RunIrtick(3, arguments), -1);
    EXPECT_EQ(fakeConsoleOutput, "Error opening port: \\\\.\\nothere (2)\n");
    EXPECT_EQ(fakeSerialCalls, std::vector<std::string>{"OpenSerialDevice \\\\.\\nothere"});
    EXPECT_EQ(fakeWaitingKeys.size(), 1u) << "no key may be read after a failed open";
}

TEST_F(MonitorLoop, KeyPressedDuringThePowerUpPauseIsTakenAfterTheFirstRead)
{
    // Enter pressed in the 500 ms pause: its text follows the first read's
    // fields, not before them and not after the second read's.
    receiverPort = nullptr;
    // This key arrives during the fake's 500 ms pause before any read.
    fakeKeysDuringSleep = {13};
    fakeReads = {{{211, 18}, {}}, {{35}, {kQuitKey}}};
    const char* arguments[] = {"irtick", "COM7"};
    EXPECT_EQ(RunIrtick(2, arguments), 0);
    // Enter's text lands after the first read's fields "211  18 " and before the second read's "
    // 35 ".
    EXPECT_EQ(fakeConsoleOutput, "211  18 \n\n 35 ");
    const auto pause =
        std::find(fakeSerialCalls.begin(), fakeSerialCalls.end(), "PauseMilliseconds 500");
    const std::vector<std::string> afterPause(pause, fakeSerialCalls.end());
    // After the pause RTS is raised before DTR, then the two reads follow, then the reverse
    // shutdown sequence.
    const std::vector<std::string> expected = {
        "PauseMilliseconds 500",       "EscapeSerialFunction SETRTS",
        "EscapeSerialFunction SETDTR", "ReadSerialDevice 16",
        "ReadSerialDevice 16",         "EscapeSerialFunction CLRDTR",
        "EscapeSerialFunction CLRRTS", "CloseSerialDevice"};
    EXPECT_EQ(afterPause, expected);
}

TEST_F(MonitorLoop, EntryRunsOpenLoopAndCloseThenGivesZero)
{
    receiverPort = nullptr;
    fakeReads = {{{211}, {13}}, {{}, {kQuitKey}}};
    const char* arguments[] = {"irtick", "COM7"};
    EXPECT_EQ(RunIrtick(2, arguments), 0);
    // One byte, then Enter's two line breaks; the quit read adds nothing.
    EXPECT_EQ(fakeConsoleOutput, "211 \n\n");
    ASSERT_FALSE(fakeSerialCalls.empty());
    EXPECT_EQ(fakeSerialCalls.front(), "OpenSerialDevice \\\\.\\COM7");
    EXPECT_EQ(fakeSerialCalls.back(), "CloseSerialDevice");
    EXPECT_EQ(receiverPort, nullptr);
}

// --help and --version print and give 0 before anything else: no serial
// call at all, whatever else the command line holds.
TEST_F(MonitorLoop, HelpAndVersionPrintAndOpenNothing)
{
    // Null so that any open attempt would be logged; the test then expects no call at all.
    receiverPort = nullptr;
    struct InformationCase {
        std::vector<const char*> arguments;
        std::string expected;
    };
    // --help prints the usage text even with other options present. When --version comes first it
    // prints the version line alone, even before --help and a port path.
    const InformationCase cases[] = {
        {{"irtick", "--help"}, kIrtickUsage},
        {{"irtick", "-pCOM3", "-n", "--help"}, kIrtickUsage},
        {{"irtick", "--version"}, std::string("irtick ") + IRTICK_VERSION + "\n"},
        {{"irtick", "--version", "--help", "/dev/ttyUSB0"}, std::string("irtick ") + IRTICK_VERSION + "\n"},
    };
    for (const InformationCase& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        ResetFakeSerial();
        ResetFakeConsole();
        EXPECT_EQ(RunIrtick(static_cast<int>(c.arguments.size()), c.arguments.data()), 0);
        EXPECT_EQ(fakeConsoleOutput, c.expected);
        EXPECT_TRUE(fakeSerialCalls.empty()) << fakeSerialCalls.front();
        EXPECT_TRUE(fakeErrorOutput.empty());
    }
    EXPECT_NE(std::string(kIrtickUsage).find("man irtick"), std::string::npos);
}

// With standard output in a file the open error goes to standard error as
// well, with the system's words; on a terminal only to standard output.
// Standard output gets the same line either way.
TEST_F(MonitorLoop, OpenErrorReachesStandardErrorWhenOutputIsNoTerminal)
{
    // Runs once with standard output in a file and once on a terminal.
    for (const bool outputInteractive : {false, true}) {
        SCOPED_TRACE(outputInteractive ? "output on a terminal" : "output in a file");
        ResetFakeSerial();
        ResetFakeConsole();
        receiverPort = nullptr;
        fakeOutputInteractive = outputInteractive;
        fakeOpenFails = true;
        fakeOpenError = 13;
        const char* arguments[] = {"irtick", "-a", "-p/dev/ttyUSB0"};
        EXPECT_EQ(RunIrtick(3, arguments), -1);
        const std::string line = "Error opening port: \\\\.\\/dev/ttyUSB0 (13)\n";
        EXPECT_EQ(fakeConsoleOutput, line);
        // The second line comes from the fake's system message for code 13.
        EXPECT_EQ(fakeErrorOutput, outputInteractive ? "" : line + "the words for error 13\n");
        EXPECT_TRUE(fakeStatusTranscript.empty());
    }
}

}  // namespace
