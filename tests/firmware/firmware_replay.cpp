/*
 * Runs the simulated firmware on a burst train's pin changes until shortly after its last burst,
 * then replays the bytes its USART sent into a pseudo-terminal's master side at their simulated
 * times. RunFirmwareOnTrain comes first: the FirmwareRun it fills is what SentBytes and
 * ReplaySentBytes read.
 */
#include "firmware_replay.h"

#include <chrono>
#include <thread>

#include "pty_harness.h"

namespace {

// After the last burst: time for the last byte to leave.
constexpr double kTailMicroseconds = 5000;

}  // namespace

bool RunFirmwareOnTrain(const BurstTrain& train, FirmwareRun* run)
{
    const std::vector<PinChange> changes = PinChangesOf(train);
    // The run stops 5 ms after the last burst start, long enough for the last 175 us byte to
    // finish leaving.
    return RunFirmware(IRTICK_FIRMWARE_ELF, changes,
                       CycleAt(LastStart(train.signal) + kTailMicroseconds), run);
}

std::string SentBytes(const FirmwareRun& run)
{
    std::string bytes;
    for (const UsartFrame& frame : run.usart.frames) bytes += static_cast<char>(frame.value);
    return bytes;
}

bool ReplaySentBytes(const FirmwareRun& run, int portMaster)
{
    const std::vector<UsartFrame>& frames = run.usart.frames;
    if (frames.empty()) return true;
    const auto begin = std::chrono::steady_clock::now();
    const uint64_t firstEnd = frames.front().endCycle;
    for (const UsartFrame& frame : frames) {
        // Times are relative to the first frame's end, so the first byte goes out at once; each
        // later byte is written alone after sleeping until its stop bit's simulated end.
        const auto due = begin + std::chrono::microseconds((frame.endCycle - firstEnd) /
                                                           kCyclesPerMicrosecond);
        std::this_thread::sleep_until(due);
        if (!WriteAll(portMaster, std::string(1, static_cast<char>(frame.value)))) return false;
    }
    return true;
}
