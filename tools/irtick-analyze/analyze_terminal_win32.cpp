// irtick-analyze's platform services on Windows.

#include "analyze_terminal.h"

#include <fcntl.h>
#include <io.h>
#include <signal.h>

#include <cstdio>

#include "serial_api.h"  // <windows.h>

namespace {

constexpr int32_t kDefaultColumns = 80;

// Set by the console's control handler, which Windows runs on a thread of
// its own.
volatile sig_atomic_t interruptSeen = 0;
bool interruptCaught = false;

BOOL WINAPI NoteInterrupt(DWORD controlType)
{
    if (controlType != CTRL_C_EVENT && controlType != CTRL_BREAK_EVENT) return FALSE;
    interruptSeen = 1;
    return TRUE;  // handled: the process goes on and ends the run itself
}

}  // namespace

void FillClosedStandardDescriptors()
{
    // A Windows program started without a standard handle writes nowhere;
    // no number of a file opened later can take its place.
}

int PointStandardOutputAtNull()
{
    std::fflush(stdout);
    const int target = _open("NUL", _O_WRONLY);
    if (target < 0) return -1;
    const int saved = _dup(_fileno(stdout));
    if (saved >= 0 && _dup2(target, _fileno(stdout)) != 0) {
        _close(saved);
        _close(target);
        return -1;
    }
    _close(target);
    return saved;
}

void PutStandardOutputBack(int savedOutput)
{
    if (savedOutput < 0) return;
    std::fflush(stdout);
    _dup2(savedOutput, _fileno(stdout));
    _close(savedOutput);
}

bool IsSameFile(const std::string&, const std::string&)
{
    return false;
}

int32_t TerminalColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info)) {
        return info.srWindow.Right - info.srWindow.Left + 1;
    }
    return kDefaultColumns;
}

bool IsOutputTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

const char kEndOfInputKeys[] = "Ctrl+Z and Enter";

bool IsStandardInputTerminal()
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

void SetStandardInputBinary()
{
    // The C runtime opens standard input in text mode, which would turn
    // 13 10 into 10 and end the stream at a byte 26.
    _setmode(_fileno(stdin), _O_BINARY);
}

void CatchInterrupt()
{
    if (interruptCaught) return;
    interruptSeen = 0;
    interruptCaught = SetConsoleCtrlHandler(NoteInterrupt, TRUE) != 0;
}

bool WasInterrupted()
{
    return interruptSeen != 0;
}

void ReleaseInterrupt()
{
    if (!interruptCaught) return;
    SetConsoleCtrlHandler(NoteInterrupt, FALSE);
    interruptCaught = false;
}
