/*
 * Implements the console functions for unit tests on top of the globals declared in the header.
 * PrintText and PrintErrorText append formatted text to fakeConsoleOutput and fakeErrorOutput, the
 * status-line calls append to a bracketed transcript, and ReadKey and IsKeyWaiting serve
 * fakeWaitingKeys from the front. The interactivity queries just return the flags a test sets.
 * Since all state lives in these globals, calling ResetFakeConsole between tests keeps one test's
 * output and keys out of the next.
 */
#include "fakes/fake_console.h"

#include <cstdarg>

#include "console/console.h"
#include "console/formatted_text.h"

std::string fakeConsoleOutput;
std::deque<int> fakeWaitingKeys;
void (*fakeBeforePrint)() = nullptr;
std::string fakeErrorOutput;
std::string fakeStatusTranscript;
bool fakeOutputInteractive = true;
bool fakeErrorInteractive = true;
bool fakeOutputFileOrPipe = false;

namespace {

// Formats into a stack buffer of kShortTextSize. A null result gives an empty string, and
// ReleaseFormattedText runs on every path.
std::string FormatToString(const char* format, va_list arguments)
{
    char shortText[kShortTextSize];
    FormattedText formatted = FormatText(shortText, sizeof shortText, format, arguments);
    std::string text;
    if (formatted.text != nullptr) text.assign(formatted.text, formatted.length);
    ReleaseFormattedText(&formatted);
    return text;
}

}  // namespace

void ResetFakeConsole()
{
    fakeConsoleOutput.clear();
    fakeWaitingKeys.clear();
    fakeBeforePrint = nullptr;
    fakeErrorOutput.clear();
    fakeStatusTranscript.clear();
    fakeOutputInteractive = true;
    fakeErrorInteractive = true;
    fakeOutputFileOrPipe = false;
}

void PrintText(const char* format, ...)
{
    // The hook runs before any formatting, even when the text turns out empty.
    if (fakeBeforePrint != nullptr) fakeBeforePrint();
    char shortText[kShortTextSize];
    va_list arguments;
    va_start(arguments, format);
    FormattedText formatted = FormatText(shortText, sizeof shortText, format, arguments);
    va_end(arguments);
    if (formatted.text != nullptr) fakeConsoleOutput.append(formatted.text, formatted.length);
    ReleaseFormattedText(&formatted);
}

void PrintErrorText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    fakeErrorOutput += FormatToString(format, arguments);
    va_end(arguments);
}

bool IsStandardOutputInteractive() { return fakeOutputInteractive; }
bool IsStandardErrorInteractive() { return fakeErrorInteractive; }
bool IsStandardOutputFileOrPipe() { return fakeOutputFileOrPipe; }

// ShowStatusLine("12%") then EraseStatusLine leaves "[12%][]", so a test checks the order of the
// calls as well as their text.
void ShowStatusLine(const char* text) { fakeStatusTranscript += std::string("[") + text + "]"; }
void EraseStatusLine() { fakeStatusTranscript += "[]"; }

bool IsKeyWaiting() { return !fakeWaitingKeys.empty(); }

int ReadKey()
{
    // Returns -1 at once when no key is queued, rather than waiting.
    if (fakeWaitingKeys.empty()) return -1;
    const int key = fakeWaitingKeys.front();
    fakeWaitingKeys.pop_front();
    return key;
}

// Both do nothing, so console set-up and restore never touch the real terminal.
void PrepareConsole() {}
void RestoreConsole() {}
