// Starting a program on pseudo-terminals and watching it from outside.

#include "pty_session.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "child_process.h"
#include "deadline.h"
#include "modem_log.h"

extern char** environ;

namespace {

constexpr int kPollStepMs = 5;
constexpr int kStatusReportTimeoutMs = 5000;
constexpr int kReapTimeoutMs = 3000;
constexpr speed_t kIrtickLineSpeed = B57600;
constexpr unsigned short kTerminalRows = 24;
constexpr unsigned short kTerminalColumns = 80;
// A Backspace key that sends ^H instead of the default DEL, so that a
// terminal merely reset to defaults afterwards differs from the one found.
constexpr cc_t kTestEraseCharacter = 0x08;

const char* const kPreloadVariable = "LD_PRELOAD";

// Reads exactly size bytes from a pipe within the time-out.
bool ReadPipeExactly(int fd, void* buffer, size_t size, int timeoutMs)
{
    char* out = static_cast<char*>(buffer);
    size_t got = 0;
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    while (got < size) {
        long long left = deadline - MonotonicMilliseconds();
        if (left < 0) left = 0;
        pollfd entry = {fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t count = read(fd, out + got, size - got);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (count <= 0) return false;
        got += static_cast<size_t>(count);
    }
    return true;
}

// The starting state of the test terminal: the pseudo-terminal's defaults
// (echo, line input, CR-to-NL, XON/XOFF, output processing) with a few
// settings a user might have changed.
int PrepareTestTerminal(const PtyPair& terminal)
{
    termios settings;
    if (tcgetattr(terminal.slave, &settings) != 0) return -1;
    settings.c_iflag |= IUTF8;
    settings.c_cc[VERASE] = kTestEraseCharacter;
    if (tcsetattr(terminal.slave, TCSANOW, &settings) != 0) return -1;
    winsize size = {};
    size.ws_row = kTerminalRows;
    size.ws_col = kTerminalColumns;
    return ioctl(terminal.master, TIOCSWINSZ, &size);
}

// Everything the child needs, prepared before the fork: between fork and
// exec only async-signal-safe calls are made.
struct ChildPlan {
    std::vector<std::string> argumentStore;
    std::vector<char*> argumentVector;
    std::vector<std::string> environmentStore;
    std::vector<char*> environmentVector;
    std::string programPath;
};

void BuildChildPlan(const IrtickLaunch& launch, ChildPlan* plan)
{
    for (const std::string& word : launch.commandPrefix) plan->argumentStore.push_back(word);
    plan->argumentStore.push_back(launch.program);
    for (const std::string& word : launch.arguments) plan->argumentStore.push_back(word);
    for (std::string& word : plan->argumentStore) plan->argumentVector.push_back(&word[0]);
    plan->argumentVector.push_back(nullptr);
    plan->programPath =
        launch.commandPrefix.empty() ? launch.program : FindInPath(launch.commandPrefix[0]);

    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string variable(*entry);
        const std::string name = variable.substr(0, variable.find('='));
        if (name == kPreloadVariable || name == kModemLogVariable) continue;
        plan->environmentStore.push_back(variable);
    }
    if (!launch.modemLogPath.empty()) {
        plan->environmentStore.push_back(std::string(kPreloadVariable) + "=" +
                                         IRTICK_MODEM_LOG_PRELOAD);
        plan->environmentStore.push_back(std::string(kModemLogVariable) + "=" +
                                         launch.modemLogPath);
    }
    for (std::string& variable : plan->environmentStore) {
        plan->environmentVector.push_back(&variable[0]);
    }
    plan->environmentVector.push_back(nullptr);
}

// Closes every descriptor from 3 on except the two given (either may be
// -1).  The session leader never execs, so close-on-exec does not clear
// what it inherited from the test process: without this it would hold the
// port's master open, among others, and a closed far end would not be seen.
void CloseDescriptorRange(unsigned int first, unsigned int last)
{
    if (close_range(first, last, 0) == 0) return;
    // A kernel without close_range: the descriptors a test process has.
    constexpr unsigned int kFallbackLimit = 4096;
    for (unsigned int fd = first; fd <= last && fd < kFallbackLimit; ++fd) close(fd);
}

void CloseOtherDescriptors(int keep, int alsoKeep)
{
    const int kept[2] = {keep < alsoKeep ? keep : alsoKeep, keep < alsoKeep ? alsoKeep : keep};
    unsigned int first = STDERR_FILENO + 1;
    for (int fd : kept) {
        if (fd < static_cast<int>(first)) continue;
        if (static_cast<unsigned int>(fd) > first) CloseDescriptorRange(first, fd - 1);
        first = fd + 1;
    }
    CloseDescriptorRange(first, ~0u);
}

// In irtick's process, after the fork: the foreground job of the session,
// with default signal handling, its standard streams, then exec.
[[noreturn]] void ExecIrtick(const IrtickLaunch& launch, const ChildPlan& plan, int terminalFd)
{
    setpgid(0, 0);
    // Taking the terminal from a background group would stop us.
    signal(SIGTTOU, SIG_IGN);
    tcsetpgrp(terminalFd, getpid());

    // Whatever the test process set up, the program starts as from a
    // shell.
    DefaultSignalActions();

    int inputFd = terminalFd;
    if (!launch.standardInputFile.empty()) {
        inputFd = open(launch.standardInputFile.c_str(), O_RDONLY);
        if (inputFd < 0) _exit(126);
    }
    int outputFd = terminalFd;
    if (launch.standardOutputFd >= 0) {
        outputFd = launch.standardOutputFd;
    } else if (!launch.standardOutputFile.empty()) {
        outputFd = open(launch.standardOutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outputFd < 0) _exit(126);
    }
    if (dup2(inputFd, STDIN_FILENO) < 0 || dup2(outputFd, STDOUT_FILENO) < 0 ||
        dup2(terminalFd, STDERR_FILENO) < 0) {
        _exit(126);
    }
    if (terminalFd > STDERR_FILENO) close(terminalFd);
    if (inputFd > STDERR_FILENO && inputFd != terminalFd) close(inputFd);
    if (outputFd > STDERR_FILENO && outputFd != terminalFd) close(outputFd);

    for (const int fd : launch.closedStandardDescriptors) {
        if (fd <= STDERR_FILENO) close(fd);
    }

    if (!launch.workingDirectory.empty() && chdir(launch.workingDirectory.c_str()) != 0) {
        _exit(126);
    }
    // A run ended by SIGQUIT must not leave a core file behind.
    rlimit noCore = {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    execve(plan.programPath.c_str(), plan.argumentVector.data(), plan.environmentVector.data());
    _exit(127);
}

// The session leader, after the fork: takes the terminal as its
// controlling terminal, starts irtick as the foreground job and reports
// irtick's pid and, once it has ended, its wait status.
[[noreturn]] void LeadSession(const IrtickLaunch& launch, const ChildPlan& plan,
                              const std::string& terminalPath, int statusFd)
{
    CloseOtherDescriptors(statusFd, launch.standardOutputFd);
    if (setsid() < 0) _exit(125);
    // Opening a terminal without O_NOCTTY makes it the controlling terminal
    // of a session leader that has none.
    const int terminalFd = open(terminalPath.c_str(), O_RDWR);
    if (terminalFd < 0) _exit(125);
    ioctl(terminalFd, TIOCSCTTY, 0);

    const pid_t child = fork();
    if (child < 0) _exit(125);
    if (child == 0) ExecIrtick(launch, plan, terminalFd);

    // The same two steps as the child, whichever runs first.
    setpgid(child, child);
    tcsetpgrp(terminalFd, child);
    close(terminalFd);

    const int32_t reportedPid = child;
    if (write(statusFd, &reportedPid, sizeof reportedPid) != sizeof reportedPid) _exit(125);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) _exit(125);
    }
    const int32_t reportedStatus = status;
    if (write(statusFd, &reportedStatus, sizeof reportedStatus) != sizeof reportedStatus) {
        _exit(125);
    }
    _exit(0);
}

void ReapLeader(IrtickRun* run)
{
    if (run->leaderPid <= 0) return;
    const long long deadline = MonotonicMilliseconds() + kReapTimeoutMs;
    for (;;) {
        const pid_t reaped = waitpid(run->leaderPid, nullptr, WNOHANG);
        if (reaped == run->leaderPid || (reaped < 0 && errno != EINTR)) break;
        if (MonotonicMilliseconds() > deadline) {
            kill(run->leaderPid, SIGKILL);
            waitpid(run->leaderPid, nullptr, 0);
            break;
        }
        SleepMilliseconds(kPollStepMs);
    }
    run->leaderPid = -1;
}

// Takes the wait status from the leader if it has been reported.
bool CollectStatus(IrtickRun* run, int timeoutMs)
{
    if (run->ended) return true;
    if (run->statusPipe < 0) return false;
    int32_t status = 0;
    if (!ReadPipeExactly(run->statusPipe, &status, sizeof status, timeoutMs)) return false;
    run->ended = true;
    run->waitStatus = status;
    close(run->statusPipe);
    run->statusPipe = -1;
    ReapLeader(run);
    return true;
}

}  // namespace

int StartIrtick(const IrtickLaunch& launch, IrtickRun* run)
{
    if (OpenPtyPair(&run->terminal) != 0) return -1;
    if (PrepareTestTerminal(run->terminal) != 0 ||
        tcgetattr(run->terminal.slave, &run->terminalBefore) != 0) {
        return -1;
    }
    ChildPlan plan;
    BuildChildPlan(launch, &plan);

    int statusPipe[2];
    if (pipe2(statusPipe, O_CLOEXEC) != 0) return -1;
    const pid_t leader = fork();
    if (leader < 0) {
        close(statusPipe[0]);
        close(statusPipe[1]);
        return -1;
    }
    if (leader == 0) {
        close(statusPipe[0]);
        LeadSession(launch, plan, run->terminal.slavePath, statusPipe[1]);
    }
    close(statusPipe[1]);
    run->leaderPid = leader;
    run->statusPipe = statusPipe[0];

    int32_t pid = -1;
    if (!ReadPipeExactly(run->statusPipe, &pid, sizeof pid, kStatusReportTimeoutMs)) {
        StopIrtick(run);
        return -1;
    }
    run->pid = pid;
    return 0;
}

void DrainTerminal(IrtickRun* run)
{
    if (run->terminal.master < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t count = read(run->terminal.master, buffer, sizeof buffer);
        if (count > 0) {
            run->output.append(buffer, static_cast<size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        break;  // EAGAIN: nothing more for now; EIO: no slave left
    }
}

bool WaitFor(IrtickRun* run, const std::function<bool()>& condition, int timeoutMs)
{
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    for (;;) {
        if (run != nullptr) DrainTerminal(run);
        if (condition()) return true;
        if (MonotonicMilliseconds() >= deadline) return false;
        SleepMilliseconds(kPollStepMs);
    }
}

bool ReadTerminalUntil(IrtickRun* run, const std::string& text, int timeoutMs)
{
    return WaitFor(
        run, [&] { return run->output.find(text) != std::string::npos; }, timeoutMs);
}

void ReadTerminalFor(IrtickRun* run, int milliseconds)
{
    WaitFor(run, [] { return false; }, milliseconds);
}

bool TypeKeys(IrtickRun* run, const std::string& keys)
{
    return WriteAll(run->terminal.master, keys);
}

bool IsRunning(IrtickRun* run)
{
    return !CollectStatus(run, 0);
}

bool WaitForExit(IrtickRun* run, int timeoutMs)
{
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    bool ended = false;
    for (;;) {
        DrainTerminal(run);
        if (CollectStatus(run, kPollStepMs)) {
            ended = true;
            break;
        }
        if (MonotonicMilliseconds() >= deadline) break;
    }
    DrainTerminal(run);
    if (!ended) StopIrtick(run);
    return ended;
}

void StopIrtick(IrtickRun* run)
{
    if (!run->ended && run->pid > 0) {
        kill(run->pid, SIGKILL);
        CollectStatus(run, kReapTimeoutMs);
    }
    if (run->statusPipe >= 0) {
        close(run->statusPipe);
        run->statusPipe = -1;
    }
    ReapLeader(run);
    DrainTerminal(run);
    ClosePtyPair(&run->terminal);
}

bool WaitForKeyMode(IrtickRun* run, int timeoutMs)
{
    return WaitFor(
        run,
        [&] {
            termios now;
            return tcgetattr(run->terminal.slave, &now) == 0 && (now.c_lflag & ECHO) == 0;
        },
        timeoutMs);
}

bool WaitForLineConfigured(IrtickRun* run, int portFd, int timeoutMs)
{
    return WaitFor(
        run,
        [&] {
            termios now;
            return tcgetattr(portFd, &now) == 0 && cfgetispeed(&now) == kIrtickLineSpeed;
        },
        timeoutMs);
}

bool WaitForPowerUp(IrtickRun* run, const std::string& logPath, const std::string& portPath,
                    int timeoutMs)
{
    return WaitFor(
        run, [&] { return ShowsPowerUp(ReadModemLog(logPath), portPath); }, timeoutMs);
}
