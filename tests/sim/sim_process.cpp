/*
 * Runs the simulator as a child on pipes and keeps its pid, pipe descriptors, collected output and
 * exit status in one SimRun, which every other function here reads or updates. StartSim must come
 * first and StopSim last, so the child is killed and reaped and both descriptors are closed.
 * ReadSimFirstLine and WaitForSimExit poll in 5 ms steps until a deadline, draining the pipes as
 * they go. OpenPortForReading and ReadPortBytes read a port separately, recording when each byte
 * arrived.
 */
#include "sim_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "child_process.h"

namespace {

// The step between checks in the polling loops, so a change is noticed within about 5 ms.
constexpr int kPollStepMs = 5;
// How long StopSim waits for the killed child to be reaped.
constexpr int kReapTimeoutMs = 5000;

// Caches the end in run->ended, so once the child is reaped waitpid is never called on its pid
// again; false while it runs, when it was never started, or when waitpid fails.
bool CollectSimStatus(SimRun* run)
{
    if (run->ended) return true;
    if (run->pid <= 0) return false;
    int status = 0;
    const pid_t reaped = waitpid(run->pid, &status, WNOHANG);
    // 0 means still running and -1 an error; both leave ended false.
    if (reaped != run->pid) return false;
    run->ended = true;
    run->waitStatus = status;
    return true;
}

}  // namespace

int StartSim(const std::vector<std::string>& arguments, SimRun* run)
{
    pid_t pid = -1;
    ProgramPipes pipes;
    // On failure run is left as it was; on success it is reset first, so nothing from an earlier
    // run carries over.
    if (StartOnPipes(IRTICK_SIM_PATH, arguments, false, &pid, &pipes) != 0) return -1;
    *run = SimRun();
    run->pid = pid;
    run->outputFd = pipes.output;
    run->errorFd = pipes.errors;
    return 0;
}

// The line is copied without its newline and left in run->output, so a second call returns the
// same line; with output "ready\nmore" the line is "ready".
bool ReadSimFirstLine(SimRun* run, std::string* line, int timeoutMs)
{
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    for (;;) {
        DrainPipe(&run->outputFd, &run->output);
        const size_t end = run->output.find('\n');
        if (end != std::string::npos) {
            *line = run->output.substr(0, end);
            return true;
        }
        // Gives up once the pipe has reached its end without a newline, or at the deadline.
        if (run->outputFd < 0 || MonotonicMilliseconds() >= deadline) return false;
        pollfd entry = {run->outputFd, POLLIN, 0};
        // Waits up to one step for data; the result is not needed because the loop checks again.
        poll(&entry, 1, kPollStepMs);
    }
}

// Draining on every step keeps the child from blocking on a full pipe while it is waited for.
bool WaitForSimExit(SimRun* run, int timeoutMs)
{
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    for (;;) {
        DrainPipe(&run->outputFd, &run->output);
        DrainPipe(&run->errorFd, &run->errors);
        if (CollectSimStatus(run)) {
            // What it wrote just before it ended.
            DrainPipe(&run->outputFd, &run->output);
            DrainPipe(&run->errorFd, &run->errors);
            return true;
        }
        // False means the child is still running; StopSim can end it.
        if (MonotonicMilliseconds() >= deadline) return false;
        SleepMilliseconds(kPollStepMs);
    }
}

void StopSim(SimRun* run)
{
    // An ended child's pid is not signalled again.
    if (run->pid > 0 && !run->ended) {
        kill(run->pid, SIGKILL);
        // If it is not reaped within the timeout, ended stays false and DescribeSimEnd says "still
        // running".
        WaitForSimExit(run, kReapTimeoutMs);
    }
    // Each descriptor is set to -1 after closing, so a second StopSim closes nothing twice.
    for (int* fd : {&run->outputFd, &run->errorFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

std::string DescribeSimEnd(const SimRun& run)
{
    return run.ended ? DescribeWaitStatus(run.waitStatus) : "still running";
}

int OpenPortForReading(const std::string& path)
{
    // O_NOCTTY keeps the port from becoming the controlling terminal, O_NONBLOCK keeps the open
    // and reads from waiting, and O_CLOEXEC keeps it out of later children.
    return open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

// Appends at most count bytes, stopping early at the deadline, on a poll failure or on hangup;
// arrivals gets one timestamp per byte, so a 3-byte read at 1000 ms adds 1000 three times.
void ReadPortBytes(int fd, size_t count, int timeoutMs, std::string* bytes,
                   std::vector<long long>* arrivals)
{
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    size_t got = 0;
    while (got < count) {
        // The remaining time is recomputed before each poll, so all the polls together never wait
        // longer than timeoutMs.
        const long long left = deadline - MonotonicMilliseconds();
        if (left <= 0) return;
        pollfd entry = {fd, POLLIN, 0};
        const int ready = poll(&entry, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        char buffer[4096];
        // With count 10 and got 7, at most 3 bytes are read, so nothing beyond count is appended.
        const size_t wanted = count - got < sizeof buffer ? count - got : sizeof buffer;
        const ssize_t readCount = read(fd, buffer, wanted);
        // Interrupted or empty reads are retried until the deadline.
        if (readCount < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // 0 or an error: the other side has hung up.
        if (readCount <= 0) return;
        bytes->append(buffer, static_cast<size_t>(readCount));
        got += static_cast<size_t>(readCount);
        if (arrivals != nullptr) {
            arrivals->insert(arrivals->end(), static_cast<size_t>(readCount), MonotonicMilliseconds());
        }
    }
}
