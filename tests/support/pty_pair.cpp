/*
 * Opens pseudo-terminal pairs and moves bytes through them under deadlines. OpenPtyPair builds on
 * OpenPtyMaster, and both undo partial work with ClosePtyPair, which resets both descriptors to -1
 * so it can be repeated. WriteAll and ReadFor loop against a MonotonicMilliseconds deadline,
 * sleeping or polling between attempts, so they work on non-blocking descriptors. Printable
 * escapes a transcript for failure messages.
 */
#include "pty_pair.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

#include "deadline.h"
#include "raw_line.h"

namespace {

constexpr int kPollStepMs = 5;
constexpr int kWriteTimeoutMs = 5000;
constexpr speed_t kHarnessLineSpeed = B9600;

}  // namespace

int OpenPtyMaster(PtyPair* pair)
{
    // O_NOCTTY keeps the master from becoming the test process's controlling terminal.
    pair->master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (pair->master < 0) return -1;
    char name[128];
    // The slave cannot be opened until grantpt and unlockpt succeed; ptsname_r writes the slave's
    // name into the local buffer.
    if (grantpt(pair->master) != 0 || unlockpt(pair->master) != 0 ||
        ptsname_r(pair->master, name, sizeof name) != 0) {
        ClosePtyPair(pair);
        return -1;
    }
    pair->slavePath = name;
    return 0;
}

int OpenPtyPair(PtyPair* pair)
{
    if (OpenPtyMaster(pair) != 0) return -1;
    pair->slave = open(pair->slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    // If the slave open fails, slave is negative and ClosePtyPair closes only the master.
    if (pair->slave < 0 || SetNonBlocking(pair->master) != 0) {
        ClosePtyPair(pair);
        return -1;
    }
    return 0;
}

void ClosePtyPair(PtyPair* pair)
{
    if (pair->slave >= 0) close(pair->slave);
    if (pair->master >= 0) close(pair->master);
    pair->slave = -1;
    pair->master = -1;
}

int SetNonBlocking(int fd)
{
    // Read-modify-write keeps the other status flags.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0) return -1;
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0 ? 0 : -1;
}

int MakeLineRaw(int fd)
{
    return ApplyRawLine(fd, kHarnessLineSpeed) == 0 ? 0 : -1;
}

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    // One deadline covers the whole write, not each chunk.
    const long long deadline = MonotonicMilliseconds() + kWriteTimeoutMs;
    while (done < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count > 0) {
            done += static_cast<size_t>(count);
            continue;
        }
        // EINTR and EAGAIN are retried; any other error fails at once.
        if (count < 0 && errno != EINTR && errno != EAGAIN) return false;
        if (MonotonicMilliseconds() > deadline) return false;
        // Only a full queue is slept on; an interrupted write retries immediately.
        if (count < 0 && errno == EAGAIN) SleepMilliseconds(kPollStepMs);
    }
    return true;
}

std::string ReadFor(int fd, size_t wanted, int milliseconds)
{
    std::string text;
    const long long deadline = MonotonicMilliseconds() + milliseconds;
    while (text.size() < wanted) {
        // The remaining time is recomputed each pass: with 100 ms given and 30 spent, poll waits
        // at most 70.
        const long long left = deadline - MonotonicMilliseconds();
        if (left <= 0) break;
        pollfd readable{fd, POLLIN, 0};
        const int ready = poll(&readable, 1, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) continue;
        // A time-out or poll error returns what has arrived so far, possibly fewer than wanted
        // bytes.
        if (ready <= 0) break;
        char buffer[4096];
        // Up to 4096 bytes are taken at once, so the result may be longer than wanted.
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // End of file, or EIO once no slave is open, ends the read.
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

bool WaitReadable(int fd, int milliseconds)
{
    pollfd readable{fd, POLLIN, 0};
    // A poll error counts as not readable.
    return poll(&readable, 1, milliseconds) > 0;
}

int BytesWaiting(int fd)
{
    int count = 0;
    if (ioctl(fd, FIONREAD, &count) != 0) return -1;
    return count;
}

std::string Printable(const std::string& bytes)
{
    std::string text;
    for (unsigned char byte : bytes) {
        // The backslash is escaped too, so a byte 0x1b shown as "\x1b" cannot be confused with
        // those four characters in the input.
        if (byte == '\r') {
            text += "\\r";
        } else if (byte == '\n') {
            text += "\\n";
        } else if (byte == '\\') {
            text += "\\\\";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            text += escaped;
        } else {
            text += static_cast<char>(byte);
        }
    }
    return text;
}
