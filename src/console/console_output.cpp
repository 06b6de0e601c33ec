#include "console/console_output.h"

#include <signal.h>

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "console/console.h"
#include "console/formatted_text.h"

namespace {

// Held output is written out in pieces of at most this size.  A write of up
// to PIPE_BUF bytes to a pipe is all or nothing, so a signal that ends the
// process in the middle of one leaves no piece half written: the handler
// writes out the rest from the first byte not yet written.
constexpr size_t kWritePieceSize = 4096;
#ifdef PIPE_BUF
static_assert(kWritePieceSize <= PIPE_BUF, "a piece must go into a pipe at once");
#endif

enum OutputMode { kOutputNotChosen, kOutputWrittenAtOnce, kOutputHeld };

OutputMode outputMode = kOutputNotChosen;

// The held output is heldBuffer[0 .. heldCount); heldBuffer[0 .. writtenCount)
// of it has been written out already.  Each count changes by one store,
// after the bytes it covers are in place, so a signal handler that
// interrupts a print or a write-out finds them consistent.
char heldBuffer[kHeldOutputCapacity];
volatile sig_atomic_t heldCount = 0;
volatile sig_atomic_t writtenCount = 0;

static_assert(kHeldOutputCapacity <= SIG_ATOMIC_MAX, "the counts fit sig_atomic_t");

// The status line: how many characters it shows now (0: none), and blanks
// enough to cover the longest, so that erasing it needs no formatting.
volatile sig_atomic_t statusShownLength = 0;
constexpr char kCarriageReturn = '\r';
char statusBlanks[kStatusLineCapacity + 2];  // '\r', blanks, '\r'

const char* StatusBlanks()
{
    if (statusBlanks[0] != kCarriageReturn) {
        std::memset(statusBlanks, ' ', sizeof statusBlanks);
        statusBlanks[0] = kCarriageReturn;
        statusBlanks[sizeof statusBlanks - 1] = kCarriageReturn;
    }
    return statusBlanks;
}

void WriteOutPieces()
{
    while (writtenCount < heldCount) {
        const size_t start = static_cast<size_t>(writtenCount);
        size_t piece = static_cast<size_t>(heldCount) - start;
        if (piece > kWritePieceSize) piece = kWritePieceSize;
        WriteStandardOutput(heldBuffer + start, piece);
        writtenCount = static_cast<sig_atomic_t>(start + piece);
    }
    // Emptied in this order: a handler in between finds nothing to write.
    heldCount = 0;
    writtenCount = 0;
}

}  // namespace

void ChooseOutputMode()
{
    if (outputMode != kOutputNotChosen) return;
    outputMode = IsStandardOutputInteractive() ? kOutputWrittenAtOnce : kOutputHeld;
}

void PutOutput(const char* text, size_t length)
{
    ChooseOutputMode();
    if (outputMode == kOutputWrittenAtOnce) {
        WriteStandardOutput(text, length);
        return;
    }
    if (length > kHeldOutputCapacity - static_cast<size_t>(heldCount)) WriteOutPieces();
    if (length > kHeldOutputCapacity) {
        WriteStandardOutput(text, length);  // longer than the whole buffer
        return;
    }
    std::memcpy(heldBuffer + heldCount, text, length);
    heldCount = static_cast<sig_atomic_t>(heldCount + static_cast<sig_atomic_t>(length));
}

void WriteOutHeldOutput() { WriteOutPieces(); }

void WriteOutHeldOutputOnEnding()
{
    // Bounded by the buffer whatever state a crash left the counts in.
    const sig_atomic_t held = heldCount;
    const sig_atomic_t written = writtenCount;
    if (held <= 0 || held > static_cast<sig_atomic_t>(kHeldOutputCapacity)) return;
    if (written < 0 || written >= held) return;
    WriteStandardOutput(heldBuffer + written, static_cast<size_t>(held - written));
    writtenCount = held;
}

namespace {

// Formats and hands the text to `write`: standard output's or standard
// error's way.
void WriteFormatted(void (*write)(const char* text, size_t length), const char* format,
                    va_list arguments)
{
    char shortText[kShortTextSize];
    FormattedText formatted = FormatText(shortText, sizeof shortText, format, arguments);
    if (formatted.text == nullptr) return;
    write(formatted.text, formatted.length);
    ReleaseFormattedText(&formatted);
}

}  // namespace

void PrintText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted(PutOutput, format, arguments);
    va_end(arguments);
}

void PrintErrorText(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    WriteFormatted(WriteStandardError, format, arguments);
    va_end(arguments);
}

void ShowStatusLine(const char* text)
{
    size_t length = std::strlen(text);
    if (length > kStatusLineCapacity) length = kStatusLineCapacity;
    // One write: the new text from the line's start, then blanks over what
    // is left of a longer text before it.
    char line[kStatusLineCapacity + 1];
    line[0] = kCarriageReturn;
    std::memcpy(line + 1, text, length);
    const size_t shown = static_cast<size_t>(statusShownLength);
    const size_t covered = shown > length ? shown : length;
    std::memset(line + 1 + length, ' ', covered - length);
    StatusBlanks();  // ready before a signal handler may need it
    WriteStandardError(line, covered + 1);
    statusShownLength = static_cast<sig_atomic_t>(length);
}

void EraseStatusLine()
{
    EraseStatusLineOnEnding();
}

void EraseStatusLineOnEnding()
{
    const sig_atomic_t shown = statusShownLength;
    if (shown <= 0 || shown > static_cast<sig_atomic_t>(kStatusLineCapacity)) return;
    statusShownLength = 0;
    const char* blanks = StatusBlanks();
    // '\r', as many blanks as the line shows, and '\r' again.
    WriteStandardError(blanks, static_cast<size_t>(shown) + 1);
    WriteStandardError(blanks + sizeof statusBlanks - 1, 1);
}
