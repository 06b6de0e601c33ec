// End to end: what the simulated firmware sends for presses of every
// protocol irtick-analyze knows, and a long air-conditioner message, goes
// through a pseudo-terminal into the built irtick-analyze -p --json, which
// decodes the frames that were driven in.
#include <cstdlib>
#include <string>
#include <vector>

#include "analyze_cli_program.h"
#include "firmware_e2e_fixture.h"
#include "remote_presses.h"

TEST_F(FirmwareE2eTest, IrtickAnalyzeDecodesTheFramesDrivenIntoTheFirmware)
{
    BurstTrain train;
    double at = AddNecPress(&train, kFirstPress, 0x00, 0x45, 2) + kBetweenPresses;
    at = AddSonyPress(&train, at, 0x95, 12, 3) + kBetweenPresses;
    // Sony's last bit ends in the pause after the frame: these codes end
    // in a 0 bit, so the last burst's interval matters to neither side.
    at = AddSonyPress(&train, at, 0x0D15, 15, 3) + kBetweenPresses;
    at = AddSonyPress(&train, at, 0x43D15, 20, 3) + kBetweenPresses;
    at = AddSamsungPress(&train, at, 0x07, 0x02, 2) + kBetweenPresses;
    at = AddJvcPress(&train, at, 0x03, 0x17, 2) + kBetweenPresses;
    at = AddRc5Press(&train, at, 0x05, 0x35, 1) + kBetweenPresses;
    at = AddRc6Press(&train, at, 0x00, 0x0C, 1) + kBetweenPresses;
    // The message's bytes: from the interval that ends at its leader to
    // the last one before the press after it.
    const int64_t messageFirstByte = static_cast<int64_t>(train.signal.starts.size()) - 1;
    at = AddAirConditionerMessage(&train, at,
                                  {0x23, 0xCB, 0x26, 0x01, 0x00, 0x20, 0x08, 0x06, 0x30, 0x45,
                                   0x67, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F});
    const int64_t messageEndByte = static_cast<int64_t>(train.signal.starts.size());
    AddNecPress(&train, at + kBetweenPresses, 0x00, 0x46, 0);
    FirmwareRun firmware;
    ASSERT_TRUE(RunFirmwareOnTrain(train, &firmware)) << firmware.error;
    ASSERT_EQ(firmware.usart.frames.size() + 1, train.signal.starts.size());

    const std::string output = PlayIntoProgram(firmware, ANALYZE_CLI_PATH, {"--json"});
    // The long message comes through intact (every interval is checked in
    // the simulator); how irtick-analyze names a message of that length
    // is its own matter, so what it finds there is left out here.
    std::vector<ParsedFrame> frames;
    for (const ParsedFrame& frame : ParseFrames(output)) {
        const int64_t start = std::atoll(frame.start.c_str());
        if (start < messageFirstByte || start >= messageEndByte) frames.push_back(frame);
    }
    const std::vector<std::string> expected{
        "NEC 0/69 BA45FF00 r2 tnull",
        "Sony 1/21 00095 r0 tnull",    "Sony 1/21 00095 r0 tnull",    "Sony 1/21 00095 r0 tnull",
        "Sony 26/21 00D15 r0 tnull",   "Sony 26/21 00D15 r0 tnull",   "Sony 26/21 00D15 r0 tnull",
        // Sony 20: the address is the 5-bit device (the extended bits apart)
        "Sony 26/21 43D15 r0 tnull",   "Sony 26/21 43D15 r0 tnull",   "Sony 26/21 43D15 r0 tnull",
        "Samsung32 7/2 FD020707 r0 tnull", "Samsung32 7/2 FD020707 r0 tnull",
        "JVC 3/23 1703 r2 tnull",
        "RC5 5/53 3975 r0 t1",
        "RC6 0/12 11000C r0 t1",
        "NEC 0/70 B946FF00 r0 tnull",
    };
    EXPECT_EQ(DescribePresses(frames), expected) << output;
}
