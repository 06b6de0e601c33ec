/*
 * Starts test programs as children and handles them from both sides. StartOnPipes builds argv
 * before forking, makes close-on-exec pipes, and in the child moves them onto standard input,
 * output and error, resets signals and execs; the parent closes the child's ends and keeps its
 * own, non-blocking. DrainPipe reads those ends without waiting and closes each one at its end.
 * BecomeSessionOn, DefaultSignalActions and NoCoreDumps are called in a forked child.
 * WaitForChild, DescribeWaitStatus and FindInPath serve the parent.
 */
#include "child_process.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>

#include "deadline.h"

namespace {

constexpr int kPollStepMs = 5;
// Indices into the two-element arrays filled by pipe2.
constexpr int kReadEnd = 0;
constexpr int kWriteEnd = 1;

}  // namespace

bool BecomeSessionOn(int terminal)
{
    // setsid must come first: TIOCSCTTY needs a session leader with no controlling terminal, and
    // setsid fails in a process-group leader, so this belongs in a fresh child.
    return setsid() >= 0 && ioctl(terminal, TIOCSCTTY, 0) == 0;
}

void DefaultSignalActions()
{
    // Calls that fail, as for SIGKILL and SIGSTOP, are ignored; ignored dispositions would
    // otherwise survive exec.
    for (int signalNumber = 1; signalNumber < NSIG; ++signalNumber) signal(signalNumber, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    // The blocked mask also survives exec, so it is emptied too.
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

void NoCoreDumps()
{
    const rlimit none{0, 0};
    // Soft and hard limits are both 0, so the child cannot raise the limit again.
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

// On timeout the child is killed and reaped with a blocking wait, so no zombie is left and *status
// holds the kill; a waitpid error other than EINTR returns false without killing.
bool WaitForChild(pid_t child, int milliseconds, int* status)
{
    const long long deadline = MonotonicMilliseconds() + milliseconds;
    for (;;) {
        const pid_t done = waitpid(child, status, WNOHANG);
        if (done == child) return true;
        if (done < 0 && errno != EINTR) return false;
        if (MonotonicMilliseconds() >= deadline) {
            kill(child, SIGKILL);
            waitpid(child, status, 0);
            return false;
        }
        SleepMilliseconds(kPollStepMs);
    }
}

void DrainPipe(int* fd, std::string* text)
{
    // Reads until the pipe is empty for now (EAGAIN) or has ended; when the writer has closed,
    // read returns 0 and the descriptor is closed and set to -1.
    while (*fd >= 0) {
        char buffer[4096];
        const ssize_t count = read(*fd, buffer, sizeof buffer);
        if (count > 0) {
            text->append(buffer, static_cast<size_t>(count));
            continue;
        }
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // End of file or any other read error.
        close(*fd);
        *fd = -1;
    }
}

std::string DescribeWaitStatus(int waitStatus)
{
    if (WIFEXITED(waitStatus)) return "exited with " + std::to_string(WEXITSTATUS(waitStatus));
    if (WIFSIGNALED(waitStatus)) return "killed by signal " + std::to_string(WTERMSIG(waitStatus));
    // Stopped or continued statuses fall through to the raw number.
    return "wait status " + std::to_string(waitStatus);
}

std::string FindInPath(const std::string& program)
{
    // A name with a slash is used as it is, without searching.
    if (program.find('/') != std::string::npos) return program;
    const char* path = getenv("PATH");
    std::stringstream directories(path != nullptr ? path : "/usr/bin:/bin");
    std::string directory;
    while (std::getline(directories, directory, ':')) {
        // An empty PATH entry, as in "::", stands for the current directory.
        const std::string candidate = (directory.empty() ? "." : directory) + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return program;
}

void CloseDescriptor(int* fd)
{
    // *fd becomes -1 even when it was already closed, so repeated calls are harmless.
    if (*fd >= 0) close(*fd);
    *fd = -1;
}

void ClosePipes(ProgramPipes* pipes)
{
    CloseDescriptor(&pipes->input);
    CloseDescriptor(&pipes->output);
    CloseDescriptor(&pipes->errors);
}

int StartOnPipes(const std::string& path, const std::vector<std::string>& arguments,
                 bool withInput, pid_t* pid, ProgramPipes* pipes)
{
    // Everything the child needs is made before the fork.
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), path);
    std::vector<char*> argv;
    // These pointers stay valid until execv because words is not changed after this.
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);

    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    int errors[2] = {-1, -1};
    // Evaluation stops at the first failing pipe2, and the pairs after it stay -1; without
    // withInput the input pair is never made, so pipes->input ends as -1.
    const bool piped = (!withInput || pipe2(input, O_CLOEXEC) == 0) &&
                       pipe2(output, O_CLOEXEC) == 0 && pipe2(errors, O_CLOEXEC) == 0;
    const int nullInput = withInput ? -1 : open("/dev/null", O_RDONLY | O_CLOEXEC);
    *pid = piped && (withInput || nullInput >= 0) ? fork() : -1;
    // Any earlier failure makes *pid -1, so the child branch and the fork are skipped.
    if (*pid == 0) {
        const int childInput = withInput ? input[kReadEnd] : nullInput;
        // The copies on 0, 1 and 2 do not keep close-on-exec, so they survive exec while the
        // originals close.
        if (dup2(childInput, STDIN_FILENO) < 0 || dup2(output[kWriteEnd], STDOUT_FILENO) < 0 ||
            dup2(errors[kWriteEnd], STDERR_FILENO) < 0) {
            // 126 for failed redirection and 127 for a failed exec, so the parent can tell them
            // apart in the exit status.
            _exit(126);
        }
        // A clean signal state whatever the test process had.
        DefaultSignalActions();
        execv(path.c_str(), argv.data());
        _exit(127);
    }
    // The parent drops the child's ends; otherwise a read end would never see end of file after
    // the child exits.
    for (int fd : {input[kReadEnd], output[kWriteEnd], errors[kWriteEnd], nullInput}) {
        if (fd >= 0) close(fd);
    }
    pipes->input = input[kWriteEnd];
    pipes->output = output[kReadEnd];
    pipes->errors = errors[kReadEnd];
    if (*pid < 0) {
        // The parent's own ends are closed too, so a failed start leaves nothing open.
        ClosePipes(pipes);
        return -1;
    }
    for (int fd : {pipes->input, pipes->output, pipes->errors}) {
        // DrainPipe relies on this to return at EAGAIN instead of blocking.
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    return 0;
}
