#include "firmware_e2e_fixture.h"

#include <chrono>
#include <thread>

#include "link/receiver_port.h"

namespace {

// Generous for a loaded two-core machine.
constexpr int kTakenTimeoutMs = 10000;

// Writes the bytes at their times, the first when called.  The bytes of one
// burst train (each due less than the read gap after the one before) go out
// together when the train's last byte is due: a writer woken late on a
// loaded machine would otherwise leave a gap inside the train that the
// program rightly takes for a pause, ending the frame there.  The pauses
// between trains keep their times.
bool ReplaySentBytes(const FirmwareRun& run, int portMaster)
{
    const std::vector<UsartFrame>& frames = run.usart.frames;
    if (frames.empty()) return true;
    const auto begin = std::chrono::steady_clock::now();
    const uint64_t firstEnd = frames.front().endCycle;
    const auto dueOf = [&](const UsartFrame& frame) {
        return begin + std::chrono::microseconds((frame.endCycle - firstEnd) / kCyclesPerMicrosecond);
    };
    const std::chrono::milliseconds readGap(kReadGapMilliseconds);
    std::string train;
    for (size_t i = 0; i < frames.size(); ++i) {
        train += static_cast<char>(frames[i].value);
        const auto due = dueOf(frames[i]);
        if (i + 1 < frames.size() && dueOf(frames[i + 1]) - due < readGap) continue;
        std::this_thread::sleep_until(due);
        if (!WriteAll(portMaster, train)) return false;
        train.clear();
    }
    return true;
}

}  // namespace

std::string SentBytes(const FirmwareRun& run)
{
    std::string bytes;
    for (const UsartFrame& frame : run.usart.frames) bytes += static_cast<char>(frame.value);
    return bytes;
}

std::string FirmwareE2eTest::PlayIntoProgram(const FirmwareRun& firmware,
                                             const std::string& programPath,
                                             std::vector<std::string> arguments)
{
    const std::string logPath = ScratchPath("modem.log");
    const std::string outputPath = ScratchPath("output");
    IrtickLaunch launch;
    launch.program = programPath;
    launch.arguments = std::move(arguments);
    launch.arguments.push_back(PortOption());
    launch.standardOutputFile = outputPath;
    launch.modemLogPath = logPath;
    IrtickRun* run = Start(launch);
    if (run == nullptr) return "";
    // The board measures once the program has powered it up (or, on an
    // Uno, reset it by raising DTR).
    if (!WaitForPowerUp(run, logPath, port.slavePath, kPowerUpTimeoutMs)) {
        ADD_FAILURE() << "no power-up: " << run->output;
        return "";
    }
    const long long taken = BytesReadByProcess(run->pid);
    const long long wanted = taken + static_cast<long long>(firmware.usart.frames.size());
    if (taken < 0 || !ReplaySentBytes(firmware, port.master) ||
        !WaitFor(run, [&] { return BytesReadByProcess(run->pid) >= wanted; }, kTakenTimeoutMs)) {
        ADD_FAILURE() << "the bytes were not all taken: " << run->output;
        return "";
    }
    if (!WaitForKeyMode(run, kStartTimeoutMs) || !TypeKeys(run, "q") ||
        !WaitForExit(run, kExitTimeoutMs)) {
        ADD_FAILURE() << "no end on a key: " << run->output;
        return "";
    }
    EXPECT_EQ(DescribeEnd(*run), ExitedWith(0)) << run->output;
    return ReadFileBytes(outputPath);
}
