// End to end: what the simulated firmware sends for NEC and Sony presses
// goes through a pseudo-terminal into the built irtick -n -s12, which shows
// every byte and decodes the frames that were driven in.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "firmware_replay.h"
#include "remote_presses.h"

namespace {

// Generous for a loaded two-core machine.
constexpr int kTakenTimeoutMs = 10000;
constexpr double kFirstPress = 1000;
constexpr double kBetweenPresses = 150000;

class FirmwareIrtickE2e : public IrtickE2eTest {};

}  // namespace

TEST_F(FirmwareIrtickE2e, IrtickDecodesTheFramesDrivenIntoTheFirmware)
{
    BurstTrain train;
    double at = AddNecPress(&train, kFirstPress, 0x00, 0x45, 2) + kBetweenPresses;
    at = AddNecPress(&train, at, 0x34, 0x0C, 0) + kBetweenPresses;
    AddSonyPress(&train, at, 0x95, 12, 3);
    FirmwareRun firmware;
    ASSERT_TRUE(RunFirmwareOnTrain(train, &firmware)) << firmware.error;
    const std::string bytes = SentBytes(firmware);
    // One byte per interval: every burst start but the first.
    ASSERT_EQ(bytes.size() + 1, train.signal.starts.size());

    const std::string logPath = ScratchPath("modem.log");
    const std::string outputPath = ScratchPath("output.txt");
    IrtickLaunch launch;
    launch.arguments = {"-n", "-s12", PortOption()};
    launch.standardOutputFile = outputPath;
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    ASSERT_NE(run, nullptr);
    // The board starts measuring once irtick has powered it up (or reset
    // it by raising DTR).
    ASSERT_TRUE(WaitForPowerUp(run, logPath, port.slavePath, kPowerUpTimeoutMs)) << run->output;
    const long long taken = BytesReadByProcess(run->pid);
    ASSERT_GE(taken, 0);
    ASSERT_TRUE(ReplaySentBytes(firmware, port.master));
    ASSERT_TRUE(WaitFor(run,
                        [&] {
                            return BytesReadByProcess(run->pid) >=
                                   taken + static_cast<long long>(bytes.size());
                        },
                        kTakenTimeoutMs));
    ASSERT_TRUE(WaitForKeyMode(run, kStartTimeoutMs));
    ASSERT_TRUE(TypeKeys(run, "q"));
    ASSERT_TRUE(WaitForExit(run, kExitTimeoutMs)) << run->output;
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0));

    const std::string output = ReadFileBytes(outputPath);
    // The decoders' lines and marks in order; without them, every byte's
    // field in order.
    const std::regex decoderText("\nNEC Code: [0-9A-F]{8}\n|\nSony Code: [0-9A-F]{5}\n|Rpt ");
    std::vector<std::string> decoded;
    for (auto match = std::sregex_iterator(output.begin(), output.end(), decoderText);
         match != std::sregex_iterator(); ++match) {
        decoded.push_back(match->str());
    }
    // Both decoders see every value: the pause before a Sony frame may fall
    // into NEC's repeat window and draw a repeat mark there, so the marks
    // are compared up to the Sony press.
    const std::vector<std::string> necPart{"\nNEC Code: BA45FF00\n", "Rpt ", "Rpt ",
                                           "\nNEC Code: F30CCB34\n"};
    std::vector<std::string> sonyCodes;
    for (size_t i = necPart.size(); i < decoded.size(); ++i) {
        if (decoded[i] != "Rpt ") sonyCodes.push_back(decoded[i]);
    }
    decoded.resize(std::min(decoded.size(), necPart.size()));
    EXPECT_EQ(decoded, necPart) << output;
    EXPECT_EQ(sonyCodes, std::vector<std::string>(3, "\nSony Code: 00095\n")) << output;
    EXPECT_EQ(std::regex_replace(output, decoderText, ""), TickFields(bytes));
}
