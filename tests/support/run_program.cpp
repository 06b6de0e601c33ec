/*
 * Runs a program with its standard streams on pipes, feeds it input and gathers its output and
 * errors until both pipes are closed or the deadline passes. A single poll loop serves all three
 * pipes, so a program filling an output pipe while input is still being written cannot stall
 * either side. The child is then reaped and its exit status or signal recorded.
 */
#include "run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "child_process.h"
#include "deadline.h"

ProgramResult RunProgram(const std::string& path, const std::vector<std::string>& arguments,
                         const std::string& input, int timeoutMs)
{
    ProgramResult result;
    pid_t pid = -1;
    ProgramPipes pipes;
    // On a failed start the untouched result is returned.
    if (StartOnPipes(path, arguments, true, &pid, &pipes) != 0) return result;
    int& inFd = pipes.input;
    int& outFd = pipes.output;
    int& errFd = pipes.errors;
    // A program that stops reading must not end the test by SIGPIPE.
    signal(SIGPIPE, SIG_IGN);

    size_t written = 0;
    // Empty input closes stdin at once, so the program sees end of input.
    if (input.empty()) CloseDescriptor(&inFd);
    const long long deadline = MonotonicMilliseconds() + timeoutMs;
    while (outFd >= 0 || errFd >= 0) {
        const long long left = deadline - MonotonicMilliseconds();
        if (left <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        // Closed pipes are -1, which poll ignores.
        pollfd fds[3] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        poll(fds, 3, static_cast<int>(left));
        if (outFd >= 0) DrainPipe(&outFd, &result.output);
        if (errFd >= 0) DrainPipe(&errFd, &result.errors);
        // POLLERR and POLLHUP also lead to a write, whose failure then closes the input.
        if (inFd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t count = write(inFd, input.data() + written, input.size() - written);
            if (count > 0) written += static_cast<size_t>(count);
            if ((count < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) {
                CloseDescriptor(&inFd);
            }
        }
    }
    ClosePipes(&pipes);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A run killed at the deadline is never reported as exited, even if it had already exited.
    if (WIFEXITED(status) && !result.timedOut) {
        result.exited = true;
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signalNumber = WTERMSIG(status);
    }
    return result;
}

