// Runs a built program (irtick, irtick-analyze) the way a user does: with a
// pseudo-terminal as its controlling terminal and another pseudo-terminal
// (or a file) as its port.
//
// The session plays the shell: a session leader owns the terminal and
// starts the program as the foreground job in a process group of its own,
// so the terminal's job-control signals (Ctrl+C, Ctrl+Z) reach it as they
// would from a shell.  The test process holds both masters: it writes the
// receiver's bytes to the port master, types keys on the terminal master
// and reads what the program prints from it.  Every wait has a deadline; a
// run that outlives its deadline is killed, so a test never hangs.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

#include "pty_pair.h"

// How one program is started.
struct IrtickLaunch {
    // The program's path (the tests of each program fill it in).
    std::string program;
    // Everything after the program name, the port option included.
    std::vector<std::string> arguments;
    // Programs run in front of the program, which becomes their argument
    // (an unshare wrapper); the first is looked up in PATH.
    std::vector<std::string> commandPrefix;
    // Empty: the current directory of the tests.
    std::string workingDirectory;
    // Empty: standard input is the terminal.
    std::string standardInputFile;
    // Empty and standardOutputFd < 0: standard output is the terminal.
    std::string standardOutputFile;
    int standardOutputFd = -1;
    // Standard descriptors (0, 1, 2) the program starts with closed, as after
    // `<&- >&-` in a shell.
    std::vector<int> closedStandardDescriptors;
    // Non-empty: the program runs with the modem-log library preloaded,
    // writing its records to this file.
    std::string modemLogPath;
};

// One started program.
struct IrtickRun {
    pid_t pid = -1;        // the program itself
    pid_t leaderPid = -1;  // the session leader that waits for it
    int statusPipe = -1;   // the leader reports the program's wait status here
    PtyPair terminal;
    termios terminalBefore = {};  // the terminal's settings before the start
    std::string output;           // everything read from the terminal so far
    bool ended = false;
    int waitStatus = 0;
};

// Starts launch.program; the terminal pair is created here with a fixed,
// slightly unusual starting state, recorded in terminalBefore.  0 on
// success, -1 on failure.
int StartIrtick(const IrtickLaunch& launch, IrtickRun* run);

// Moves what irtick has printed so far into run->output; never waits.
void DrainTerminal(IrtickRun* run);

// Calls condition every few milliseconds (draining the terminal between
// calls when run is given) until it is true or timeoutMs have passed.
bool WaitFor(IrtickRun* run, const std::function<bool()>& condition, int timeoutMs);

// Until run->output contains text.
bool ReadTerminalUntil(IrtickRun* run, const std::string& text, int timeoutMs);

// Keeps draining the terminal for the given time.
void ReadTerminalFor(IrtickRun* run, int milliseconds);

// Types bytes on the terminal as keys.  true when all were written.
bool TypeKeys(IrtickRun* run, const std::string& keys);

// true while irtick has not ended; collects the status once it has.
bool IsRunning(IrtickRun* run);

// Waits for irtick to end.  On time-out it is killed and false returned.
bool WaitForExit(IrtickRun* run, int timeoutMs);

// Kills irtick if it still runs, reaps both processes and closes the
// terminal.  Safe to call more than once.
void StopIrtick(IrtickRun* run);

// Until the terminal is in irtick's key mode (echo off).
bool WaitForKeyMode(IrtickRun* run, int timeoutMs);

// Until irtick has applied its line settings to the port (57600 baud).
bool WaitForLineConfigured(IrtickRun* run, int portFd, int timeoutMs);

// Until the modem log shows the receiver powered up on portPath: both
// lines high again after they were lowered.
bool WaitForPowerUp(IrtickRun* run, const std::string& logPath, const std::string& portPath,
                    int timeoutMs);
