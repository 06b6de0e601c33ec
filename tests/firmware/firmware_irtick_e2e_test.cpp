// End to end: what the simulated firmware sends for NEC and Sony presses
// goes through a pseudo-terminal into the built irtick -n -s12, which shows
// every byte and decodes the frames that were driven in.
#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "firmware_e2e_fixture.h"
#include "remote_presses.h"

TEST_F(FirmwareE2eTest, IrtickDecodesTheFramesDrivenIntoTheFirmware)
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

    const std::string output = PlayIntoProgram(firmware, E2E_PROGRAM_PATH, {"-n", "-s12"});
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
