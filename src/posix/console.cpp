// The console services on a POSIX terminal: output on standard output,
// keys from the controlling terminal.

#include "console/console.h"
#include "console/console_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ending_signals.h"
#include "key_reader.h"
#include "standard_descriptors.h"
#include "stream_end.h"
#include "terminal_state.h"

namespace {

// Keys come from the controlling terminal, never from standard input, so a
// redirected standard input changes nothing.  A new open file description:
// O_NONBLOCK here does not reach the shell's descriptors.
constexpr const char* kKeyboardDevice = "/dev/tty";
constexpr int kKeyboardOpenFlags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;

int keyboardFd = -1;

void IgnoreBrokenPipe()
{
    // A reader that goes away (irtick | head -c 40) must not end the run;
    // the write fails with EPIPE instead, and failed prints are ignored.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

}  // namespace

namespace {

// One write() where the file takes it all, going on after partial writes
// and interruptions.  write() and poll() are async-signal-safe.
void WriteDescriptor(int fd, const char* text, size_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, text, length);
        if (written > 0) {
            text += written;
            length -= static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno == EINTR) continue;
        if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Another program left the terminal's shared description
            // non-blocking: wait as a blocking write would.
            pollfd writable{fd, POLLOUT, 0};
            if (poll(&writable, 1, -1) >= 0 || errno == EINTR) continue;
        }
        return;
    }
}

}  // namespace

void WriteStandardOutput(const char* text, size_t length)
{
    WriteDescriptor(STDOUT_FILENO, text, length);
}

void WriteStandardError(const char* text, size_t length)
{
    WriteDescriptor(STDERR_FILENO, text, length);
}

bool IsStandardOutputInteractive() { return isatty(STDOUT_FILENO) != 0; }

bool IsStandardErrorInteractive() { return isatty(STDERR_FILENO) != 0; }

bool IsStandardOutputFileOrPipe()
{
    struct stat output {};
    if (fstat(STDOUT_FILENO, &output) != 0) return false;
    return S_ISREG(output.st_mode) || S_ISFIFO(output.st_mode) || S_ISSOCK(output.st_mode);
}

bool IsKeyWaiting()
{
    // With no keyboard (no controlling terminal: a script, cron) no key can
    // ever end a run; a recording read to its end ends it instead, as a
    // console that cannot be read does: ReadKey gives -1.
    if (keyboardFd < 0 && HasRecordedStreamEnded()) return true;
    FollowTerminalForeground();
    return IsKeyWaitingOn(keyboardFd);
}

int ReadKey()
{
    return ReadKeyFrom(keyboardFd);
}

void PrepareConsole()
{
    // Started with 0-2 closed (irtick -p/dev/pts/5 <&- >&-), /dev/tty
    // would become standard input and the port standard output, and the
    // display would go out on the serial line.
    TakeStandardDescriptors();
    IgnoreBrokenPipe();
    ChooseOutputMode();
    InstallEndingHandlers();
    if (keyboardFd >= 0) return;
    // No terminal (a service, cron, CI): no key is ever waiting.
    const int fd = open(kKeyboardDevice, kKeyboardOpenFlags);
    if (fd < 0) return;
    if (EnterKeyMode(fd) != 0) {
        // Without single keys unechoed the terminal gives no usable keys
        // (Enter would arrive as 10 after a whole line): no keyboard.
        close(fd);
        return;
    }
    ForgetPendingKeys();
    keyboardFd = fd;
}

void RestoreConsole()
{
    WriteOutHeldOutput();
    if (keyboardFd >= 0) {
        LeaveKeyMode();
        ForgetPendingKeys();
        close(keyboardFd);
        keyboardFd = -1;
    }
    RemoveEndingHandlers();
}
