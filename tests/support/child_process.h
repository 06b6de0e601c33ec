// Child processes of tests: starting them in a clean state, collecting
// what they write, describing how they ended.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// In a child: a session of its own with the pseudo-terminal as its
// controlling terminal, as a terminal window gives a shell.
bool BecomeSessionOn(int terminal);

// In a child: every signal at its default action and none blocked,
// whatever the test process was started with.
void DefaultSignalActions();

// In a child: signals that dump core leave no core file; the tests want
// only the status.
void NoCoreDumps();

// Waits for a child; false (and the child killed) if it has not ended
// within `milliseconds`.
bool WaitForChild(pid_t child, int milliseconds, int* status);

// The test's ends of the pipes of a program started on pipes, non-blocking
// and close-on-exec; -1 where there is none.
struct ProgramPipes {
    int input = -1;   // written to, the program's standard input
    int output = -1;  // its standard output
    int errors = -1;  // its standard error
};

// Starts `path` with `arguments` (after the program name), every signal at
// its default action: its standard output and error go into pipes, its
// standard input comes from a pipe with `withInput`, else from /dev/null.
// 0 with *pid and *pipes set; -1 on failure, nothing left open.
int StartOnPipes(const std::string& path, const std::vector<std::string>& arguments,
                 bool withInput, pid_t* pid, ProgramPipes* pipes);

// Closes *fd if it is open and sets it to -1.
void CloseDescriptor(int* fd);

// Closes whichever of the pipes are open.
void ClosePipes(ProgramPipes* pipes);

// Moves what the non-blocking pipe *fd holds into *text; never waits.
// Closes the pipe, and sets *fd to -1, at its end.
void DrainPipe(int* fd, std::string* text);

// "exited with 0", "killed by signal 9", for messages and comparisons.
std::string DescribeWaitStatus(int waitStatus);

// The program's path: as it is when it holds a '/', else the first
// executable of that name in PATH (or the name itself if there is none).
std::string FindInPath(const std::string& program);
