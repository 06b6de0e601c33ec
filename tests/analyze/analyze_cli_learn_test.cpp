// irtick-analyze -p PORT --learn FILE through a pseudo-terminal: the test
// types the names, irtick-sim makes each button's bytes and the test sends
// them on the port.  The file grows by one block per button, its old text
// kept byte for byte, and an interrupted run leaves what it had learned.

#include <string>
#include <vector>

#include "analyze_cli_program.h"
#include "e2e_fixture.h"
#include "remote/remote_codes.h"
#include "remote/remote_file.h"

namespace {

const char kOldText[] =
    "Filetype: IR signals file\n"
    "Version: 1\n"
    "# My TV, by hand   \n"
    "#\n"
    "name:   Old  \n"
    "type: parsed\n"
    "protocol: NEC\n"
    "address: 01 00 00 00\n"
    "command: 02 00 00 00";  // no line end at the end of the file

class AnalyzeCliLearn : public IrtickE2eTest {
protected:
    IrtickRun* StartLearning(const std::string& path) {
        IrtickLaunch launch;
        launch.arguments = {PortOption(), "--learn", path};
        return Start(launch);
    }

    // Types the name, waits until the program asks for the press, sends
    // irtick-sim's bytes for the items and waits for what it says.
    void Learn(IrtickRun* run, const std::string& name, const std::vector<std::string>& items,
               const std::string& said) {
        ASSERT_TRUE(TypeKeys(run, name + "\n"));
        ASSERT_TRUE(ReadTerminalUntil(run, "Press " + name, kOutputTimeoutMs)) << run->output;
        ASSERT_TRUE(WriteAll(port.master, MakeCapture(scratchDirectory, items)));
        ASSERT_TRUE(ReadTerminalUntil(run, said, kOutputTimeoutMs)) << run->output;
        ASSERT_TRUE(ReadTerminalUntil(run, "Button name", kOutputTimeoutMs)) << run->output;
    }

    std::vector<RemoteSignal> Signals(const std::string& path) {
        const std::string text = ReadFileBytes(path);
        std::vector<RemoteSignal> signals;
        std::vector<RemoteNote> warnings;
        RemoteNote error;
        EXPECT_EQ(ParseRemoteText(text.data(), text.size(), &signals, &warnings, &error), 0)
            << error.text << "\n" << text;
        return signals;
    }
};

TEST_F(AnalyzeCliLearn, LearnsButtonsIntoAnExistingFileKeepingItsText) {
    const std::string path = ScratchPath("tv.ir");
    ASSERT_TRUE(WriteFile(path, kOldText));
    IrtickRun* run = StartLearning(path);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(ReadTerminalUntil(run, "Button name", kStartTimeoutMs)) << run->output;
    Learn(run, "Power", {"nec:0x04:0x08:2"}, "Power: NEC 04/08");
    Learn(run, "Vol+", {"sony12:0x12:0x01"}, "Vol+: Sony 01/12 (Sony's last bit");
    Learn(run, "Again", {"nec:0x04:0x08", "pause:150", "nec:0x04:0x08"},
          "the same code as 'Power' already in the file");
    Learn(run, "Mute", {"rc5:0x14:0x0D", "pause:150", "rc5:0x14:0x0D:1"}, "Mute: RC5 14/0D");
    ASSERT_TRUE(TypeKeys(run, "\n"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs));
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0)) << run->output;

    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(text.compare(0, sizeof kOldText - 1, kOldText), 0) << text;
    const std::vector<RemoteSignal> signals = Signals(path);
    ASSERT_EQ(signals.size(), 5u) << text;
    const char* const names[] = {"Old", "Power", "Vol+", "Again", "Mute"};
    const int32_t protocols[] = {RemoteNec, RemoteNec, RemoteSirc, RemoteNec, RemoteRc5};
    const uint32_t addresses[] = {0x01, 0x04, 0x01, 0x04, 0x14};
    const uint32_t commands[] = {0x02, 0x08, 0x12, 0x08, 0x0D};
    for (size_t index = 0; index < signals.size(); index++) {
        EXPECT_EQ(signals[index].name, names[index]);
        EXPECT_EQ(signals[index].protocol, protocols[index]) << names[index];
        EXPECT_EQ(signals[index].address, addresses[index]) << names[index];
        EXPECT_EQ(signals[index].command, commands[index]) << names[index];
    }
}

// Ctrl+C while waiting for the third button: the run ends in order (the
// receiver powered down, DTR first); the two learned buttons are in the
// file, complete, and no half-written file is left beside it.
TEST_F(AnalyzeCliLearn, InterruptedRunKeepsWhatItLearned) {
    const std::string path = ScratchPath("new.ir");
    const std::string logPath = ScratchPath("modem.log");
    IrtickLaunch launch;
    launch.arguments = {PortOption(), "--learn", path};
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(ReadTerminalUntil(run, "Button name", kStartTimeoutMs)) << run->output;
    Learn(run, "Power", {"samsung:0x07:0x02:2"}, "Power: Samsung32 07/02");
    Learn(run, "Input", {"rc6:0x00:0x38", "pause:150", "rc6:0x00:0x38:1"}, "Input: RC6 00/38");
    ASSERT_TRUE(TypeKeys(run, "Third\n"));
    ASSERT_TRUE(ReadTerminalUntil(run, "Press Third", kOutputTimeoutMs)) << run->output;
    ASSERT_TRUE(TypeKeys(run, "\x03"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs));
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0)) << run->output;
    const std::vector<LineState> changes = LineStateChanges(ReadModemLog(logPath), port.slavePath);
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(DescribeLineState(changes[changes.size() - 2]), DescribeLineState(LineState{0, true, false}));
    EXPECT_EQ(DescribeLineState(changes.back()), DescribeLineState(LineState{0, false, false}));

    const std::vector<RemoteSignal> signals = Signals(path);
    ASSERT_EQ(signals.size(), 2u);
    EXPECT_EQ(signals[0].name, "Power");
    EXPECT_EQ(signals[0].protocol, RemoteSamsung32);
    EXPECT_EQ(signals[1].name, "Input");
    EXPECT_EQ(signals[1].protocol, RemoteRc6);
    EXPECT_EQ(signals[1].command, 0x38u);
    EXPECT_EQ(ReadFileBytes(path + ".irtick-new"), "");
}

// Live --remote: each press shows its button's name as it comes, for a
// person checking a remote or a script acting on it.
TEST_F(AnalyzeCliLearn, LiveRemoteNamesEachPressAsItComes) {
    const std::string path = ScratchPath("tv.ir");
    ASSERT_TRUE(WriteFile(path, std::string(kOldText) +
                                    "\n#\nname: Power\ntype: parsed\nprotocol: NECext\n"
                                    "address: 04 FB 00 00\ncommand: 08 F7 00 00\n"
                                    "#\nname: Vol+\ntype: parsed\nprotocol: SIRC\n"
                                    "address: 11 00 00 00\ncommand: 12 00 00 00\n"));
    const std::string logPath = ScratchPath("modem.log");
    IrtickLaunch launch;
    launch.arguments = {"--json", PortOption(), "--remote", path};
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForPowerUp(run, logPath, port.slavePath, kPowerUpTimeoutMs)) << run->output;
    ASSERT_TRUE(WriteAll(port.master, MakeCapture(scratchDirectory, {"nec:0x04:0x08"})));
    EXPECT_TRUE(ReadTerminalUntil(run, ",\"button\":\"Power\"}", kOutputTimeoutMs)) << run->output;
    // Sony's last bit (the address's top bit in the file) is not measured.
    ASSERT_TRUE(WriteAll(port.master, "\x80" + MakeCapture(scratchDirectory, {"sony12:0x12:0x01:1"})));
    EXPECT_TRUE(ReadTerminalUntil(run, ",\"button\":\"Vol+\"}", kOutputTimeoutMs)) << run->output;
    ASSERT_TRUE(TypeKeys(run, "q"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs)) << run->output;
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0));
}

// An air conditioner's button sends a long message, not a frame: it is
// taken once the same message has come twice (one message and then
// another is no button yet), written as a raw block, and a message that
// a raw block of the file holds is pointed out.
TEST_F(AnalyzeCliLearn, LearnsALongMessageSeenTwiceTheSame) {
    const std::string ac = std::string(IRTICK_REMOTE_FILES) + "/electra_smart.ir";
    const std::vector<RemoteSignal> acSignals = Signals(ac);
    ASSERT_EQ(acSignals.size(), 2u);
    const std::string on = "ir:" + ac + ":" + acSignals[0].name;
    const std::string off = "ir:" + ac + ":" + acSignals[1].name;
    // The file holds the first button only.
    const std::string acText = ReadFileBytes(ac);
    const std::string oldText = acText.substr(0, acText.rfind('#', acText.find("name: " + acSignals[1].name)));
    const std::string path = ScratchPath("ac.ir");
    ASSERT_TRUE(WriteFile(path, oldText));
    IrtickRun* run = StartLearning(path);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(ReadTerminalUntil(run, "Button name", kStartTimeoutMs)) << run->output;

    // One press after another, the line silent between them as between a
    // person's presses; after a silence the first byte measures the pause.
    constexpr int kQuietMs = 1000;
    const auto press = [&](const std::string& item) {
        return WriteAll(port.master, "\x80" + MakeCapture(scratchDirectory, {item}));
    };
    ASSERT_TRUE(TypeKeys(run, "Cold\n"));
    ASSERT_TRUE(ReadTerminalUntil(run, "Press Cold", kOutputTimeoutMs)) << run->output;
    ASSERT_TRUE(press(on));
    EXPECT_FALSE(ReadTerminalUntil(run, "Cold:", kQuietMs)) << run->output;
    ASSERT_TRUE(press(off));
    EXPECT_FALSE(ReadTerminalUntil(run, "Cold:", kQuietMs)) << "two different messages: " << run->output;
    ASSERT_TRUE(press(off));
    ASSERT_TRUE(ReadTerminalUntil(run, "Cold: message 1 section, 104 bits\r\n", kOutputTimeoutMs))
        << run->output;
    ASSERT_TRUE(ReadTerminalUntil(run, "Button name", kOutputTimeoutMs)) << run->output;
    ASSERT_TRUE(TypeKeys(run, "Again\n"));
    ASSERT_TRUE(ReadTerminalUntil(run, "Press Again", kOutputTimeoutMs)) << run->output;
    ASSERT_TRUE(press(on));
    EXPECT_FALSE(ReadTerminalUntil(run, "Again:", kQuietMs)) << run->output;
    ASSERT_TRUE(press(on));
    ASSERT_TRUE(ReadTerminalUntil(run, "Again: message 1 section, 104 bits - the same code as '" +
                                           acSignals[0].name + "' already in the file",
                                  kOutputTimeoutMs))
        << run->output;
    ASSERT_TRUE(ReadTerminalUntil(run, "Button name", kOutputTimeoutMs)) << run->output;
    ASSERT_TRUE(TypeKeys(run, "\n"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs));
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0)) << run->output;

    const std::string text = ReadFileBytes(path);
    EXPECT_EQ(text.compare(0, oldText.size(), oldText), 0) << text;
    const std::vector<RemoteSignal> signals = Signals(path);
    ASSERT_EQ(signals.size(), 3u) << text;
    const RemoteSignal* sources[] = {&acSignals[0], &acSignals[1], &acSignals[0]};
    for (size_t index = 1; index < signals.size(); index++) {
        EXPECT_EQ(signals[index].type, RemoteRawSignal) << signals[index].name;
        EXPECT_NE(signals[index].comment.find("long message"), std::string::npos) << signals[index].comment;
        IrCode got;
        IrCode expected;
        ASSERT_TRUE(CodeOfSignal(signals[index], &got)) << signals[index].name;
        ASSERT_TRUE(CodeOfSignal(*sources[index], &expected));
        EXPECT_TRUE(IsSameCode(got, expected)) << signals[index].name << ": " << got.messageBits;
    }
}

TEST_F(AnalyzeCliLearn, RefusesAFileThatIsNoRemoteFile) {
    const std::string path = ScratchPath("capture.bin");
    const std::string capture = MakeCapture(scratchDirectory, {"nec:0x04:0x08"});
    ASSERT_TRUE(WriteFile(path, capture));
    IrtickRun* run = StartLearning(path);
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs));
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(2));
    EXPECT_NE(run->output.find(path + ":1: Filetype: not a remote file"), std::string::npos)
        << run->output;
    EXPECT_EQ(ReadFileBytes(path), capture);
}

}  // namespace
