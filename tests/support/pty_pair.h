// Pseudo-terminal pairs for tests.  The master is the far end: the
// receiver's side of a port, or the keyboard and screen of a terminal; the
// slave is the device the code under test opens or runs on.
#pragma once

#include <string>

struct PtyPair {
    int master = -1;
    int slave = -1;  // -1 until opened; never a controlling terminal of the test
    std::string slavePath;
};

// Opens a master (close-on-exec, blocking) and names its slave without
// opening it: the code under test opens the slave itself.  0 on success,
// -1 on failure (nothing left open).
int OpenPtyMaster(PtyPair* pair);

// Opens a master and its slave, both close-on-exec, the master
// non-blocking: a read of it never waits (ReadFor and WaitReadable poll
// first).  Holding the slave open keeps bytes written to the master waiting
// in its input queue and lets the test read the slave's settings at any
// time.  0 on success, -1 on failure (nothing left open).
int OpenPtyPair(PtyPair* pair);

// Closes whichever ends are open.  Safe to call more than once.
void ClosePtyPair(PtyPair* pair);

// 0 on success, -1 on failure.
int SetNonBlocking(int fd);

// Makes the line fully raw at 9600 baud.  irtick sets 57600, so the speed
// shows when it has configured the line.  0 on success, -1 on failure.
int MakeLineRaw(int fd);

// Writes all of bytes to fd (blocking or not: a full queue is waited for,
// a few seconds at most).  true when all were written.
bool WriteAll(int fd, const std::string& bytes);

// Reads what arrives on fd until `wanted` bytes are there or `milliseconds`
// have passed.
std::string ReadFor(int fd, size_t wanted, int milliseconds);

// Waits until fd is readable; false after `milliseconds`.
bool WaitReadable(int fd, int milliseconds);

// Bytes waiting to be read on a terminal (FIONREAD), -1 on failure.
int BytesWaiting(int fd);

// Shows control bytes of a terminal transcript readably, for messages.
std::string Printable(const std::string& bytes);
