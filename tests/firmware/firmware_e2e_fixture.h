// The end-to-end tests of the firmware: the simulated chip's bytes on
// their way to a program.  The firmware runs on a train of presses first;
// then the program (irtick or irtick-analyze) is started on the port, and once it has
// powered the receiver up every byte the USART sent is written into the
// port's far end at the moment its stop bit ended, on the simulated chip's
// clock.  A quit key ends the program when it has read them all.
#pragma once

#include <string>
#include <vector>

#include "avr_receiver.h"
#include "burst_trains.h"
#include "e2e_fixture.h"

// Where the first press starts (us from reset), and the quiet between
// presses.
constexpr double kFirstPress = 1000;
constexpr double kBetweenPresses = 150000;

// The bytes the firmware sent, in order.
std::string SentBytes(const FirmwareRun& run);

class FirmwareE2eTest : public IrtickE2eTest {
protected:
    // Plays the firmware's bytes into the program at `programPath` started
    // with `arguments` (the port is added) and returns what it wrote to
    // standard output; fails the test if a step fails.
    std::string PlayIntoProgram(const FirmwareRun& firmware, const std::string& programPath,
                                std::vector<std::string> arguments);
};
