// The few things irtick-analyze asks of its platform beyond the project's
// receiver port and console units.  One file per platform implements them
// (analyze_terminal_posix.cpp, analyze_terminal_win32.cpp).
#pragma once

#include <cstdint>
#include <string>

// Started with standard input, output or error closed: each closed one
// gets the null device, so that no file opened later takes its number and
// receives the program's output.  Call first thing.
void FillClosedStandardDescriptors();

// Whether the two paths name the same file (device and inode on POSIX).
// False when either cannot be looked at, and on Windows, where a port is a
// COM device that no capture file can be.
bool IsSameFile(const std::string& first, const std::string& second);

// Points standard output at the null device until PutStandardOutputBack,
// for what another unit prints there that irtick-analyze must not (stdout
// is flushed first).  Gives what PutStandardOutputBack needs, -1 when
// nothing changed.
int PointStandardOutputAtNull();
void PutStandardOutputBack(int savedOutput);

// Columns of the terminal standard output goes to; 80 when it is none.
int32_t TerminalColumns();

// Standard output is a terminal (a console), where a line can be redrawn
// in place.
bool IsOutputTerminal();

// Standard input gives the bytes as they are (no text-mode translation).
void SetStandardInputBinary();

// True when standard input is a terminal or console, where nobody types a
// capture; kEndOfInputKeys names what ends the input there.
bool IsStandardInputTerminal();
extern const char kEndOfInputKeys[];

// Ctrl+C during a live run: from CatchInterrupt on, it only sets a flag
// that WasInterrupted reports, so that the run can end in order (receiver
// powered down, summary written).  ReleaseInterrupt puts back what was
// there before.  An interrupt that was ignored when CatchInterrupt came
// stays ignored.
void CatchInterrupt();
bool WasInterrupted();
void ReleaseInterrupt();
