/*
 * Runs an interactive loop that asks for a button name, listens on the receiver port until that
 * button is recognised, and appends it as a signal to a remote file. Learning holds the file's
 * current text with its parsed signals and codes. OpenLearning fills it, AddButton extends it only
 * after each rewrite succeeds, and SayWhatCame checks new codes against it. Each button passes
 * through AskName, IsGoodName, DrainPort, WaitForButton, SayWhatCame and AddButton in that order,
 * and Ctrl+C is caught for as long as the port is open.
 */
#include "analyze_learn.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analyze_remote.h"
#include "link/receiver_port.h"

#include "analyze_terminal.h"

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

namespace {

// Exit statuses of RunLearning; kStatusBadFile covers both a remote file that cannot be read and a
// port that will not open.
constexpr int kStatusDone = 0;
constexpr int kStatusWriteFailed = 1;
constexpr int kStatusBadFile = 2;
constexpr char kProgramName[] = "irtick-analyze";
// Reads of what came while a name was typed, dropped before waiting.
constexpr int kMostDrainReads = 64;
// Longer lines are still read to their newline, but only their first 200 bytes are kept, before
// trimming.
constexpr size_t kLongestName = 200;

// signals and buttons can differ in length: a signal whose code cannot be taken gets no entry in
// buttons.
struct Learning {
    std::string path;
    std::string text;                  // the file as it stands, existing bytes first
    std::vector<RemoteSignal> signals;  // its buttons, for names
    std::vector<RemoteButton> buttons;  // its buttons' codes
};

// The file, or a new one's header where there is none yet.
int32_t OpenLearning(const std::string& path, Learning* learning, std::string* message) {
    learning->path = path;
    FILE* probe = std::fopen(path.c_str(), "rb");
    // Only a missing file starts from the header; any other open failure falls through to
    // ReadRemoteFile, whose nonzero result ends with an error.
    if (probe == nullptr && errno == ENOENT) {
        learning->text = kRemoteFileHeader;
        return 0;
    }
    if (probe != nullptr) std::fclose(probe);
    std::vector<RemoteNote> warnings;
    RemoteNote error;
    if (ReadRemoteFile(path, &learning->text, &learning->signals, &warnings, &error) != 0) {
        *message = FormatRemoteNote(path, error) + "; nothing learned into it";
        return -1;
    }
    for (const RemoteNote& warning : warnings) {
        std::fprintf(stderr, "%s: warning: %s\n", kProgramName, FormatRemoteNote(path, warning).c_str());
    }
    for (const RemoteSignal& signal : learning->signals) {
        RemoteButton button;
        button.name = signal.name;
        if (CodeOfSignal(signal, &button.code)) learning->buttons.push_back(button);
    }
    return 0;
}

bool IsInteractive() {
#ifdef _WIN32
    return _isatty(0) != 0;
#else
    return isatty(STDIN_FILENO) != 0;
#endif
}

// Until standard input has something to read: false when Ctrl+C came
// first.  (Windows: a console read ends by itself on Ctrl+C.)
bool AwaitInput() {
#ifndef _WIN32
    pollfd input = {STDIN_FILENO, POLLIN, 0};
    constexpr int kPollMilliseconds = 100;
    while (!WasInterrupted()) {
        // A nonzero poll result, input or an error, ends the wait; the 100 ms timeout lets Ctrl+C
        // be checked about ten times a second.
        if (poll(&input, 1, kPollMilliseconds) != 0) return true;
    }
    return false;
#else
    return !WasInterrupted();
#endif
}

// The next name: false at the end of input, on an empty line or Ctrl+C.
bool AskName(std::string* name) {
    if (IsInteractive()) {
        std::fputs("Button name (empty to end): ", stdout);
        std::fflush(stdout);
    }
    std::string line;
    int character = 0;
    // Waiting before fgetc lets Ctrl+C end the prompt while nothing has been typed.
    if (!AwaitInput()) return false;
    while ((character = std::fgetc(stdin)) != EOF && character != '\n') {
        if (line.size() < kLongestName) line += static_cast<char>(character);
    }
    // A last line without a newline still counts; only EOF with nothing read ends.
    if (character == EOF && line.empty()) return false;
    size_t first = 0;
    size_t last = line.size();
    while (first < last && (line[first] == ' ' || line[first] == '\t')) first++;
    while (last > first && (line[last - 1] == ' ' || line[last - 1] == '\t' || line[last - 1] == '\r')) last--;
    *name = line.substr(first, last - first);
    return !name->empty();
}

bool IsGoodName(const std::string& name) {
    for (unsigned char character : name) {
        // Bytes 0x80 and above pass, so UTF-8 names are kept.
        if (character < 0x20 || character == 0x7F) return false;
    }
    return true;
}

void DrainPort() {
    unsigned char buffer[kReadBufferSize];
    // The loop stops at the first read that returns nothing, or after 64 reads, so a line that
    // keeps sending cannot hold up the prompt.
    for (int read = 0; read < kMostDrainReads && ReadReceiver(buffer) > 0; read++) {
    }
}

// Reads until one button has come: a frame twice, or with its repeats,
// or a long message twice the same.  true and *got; false when Ctrl+C
// came first.
bool WaitForButton(ExportItem* got) {
    // A fresh analyzer per button keeps earlier presses out of the comparison; if it cannot be
    // created, the loop never runs and false comes back, as on Ctrl+C.
    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    std::vector<StreamEvent> events;
    unsigned char buffer[kReadBufferSize];
    bool seen = false;
    IrCode seenCode;
    while (analyzer != nullptr && !WasInterrupted()) {
        events.clear();
        const unsigned count = ReadReceiver(buffer);
        if (count > 0) {
            FeedStreamAnalyzer(analyzer, buffer, count, &events);
        } else {
            // A read with nothing tells the analyzer the line is silent, which can settle a frame
            // still in progress.
            MarkStreamSilence(analyzer, &events);
        }
        for (const StreamEvent& event : events) {
            ExportItem item;
            if (event.kind == StreamFrameEvent) {
                item.frame = event.frame;
            } else if (event.kind == StreamMessageEvent) {
                item.isMessage = true;
                item.message = event.message;
            } else {
                continue;
            }
            IrCode code;
            if (!CodeOfItem(item, &code)) continue;
            const bool held = !item.isMessage && item.frame.repeats > 0;
            // Example: codes A, B, B. A is remembered, B differs and replaces it, and the second B
            // matches and is taken.
            if (held || (seen && IsSameCode(code, seenCode))) {
                *got = item;
                FreeStreamAnalyzer(analyzer);
                return true;
            }
            seen = true;
            seenCode = code;
        }
    }
    FreeStreamAnalyzer(analyzer);
    return false;
}

const RemoteSignal* FindNamed(const Learning& learning, const std::string& name) {
    for (const RemoteSignal& signal : learning.signals) {
        // Duplicate names are allowed, so only the first signal with the name is found.
        if (signal.name == name) return &signal;
    }
    return nullptr;
}

// Adds the button and rewrites the file.
int32_t AddButton(Learning* learning, const std::string& name, const ExportItem& item,
                  std::string* message) {
    RemoteSignal signal;
    std::vector<std::string> warnings;
    if (!SignalOfItem(item, name, &signal, &warnings)) {
        *message = warnings.empty() ? name + ": nothing to write" : warnings[0];
        return -1;
    }
    // The new text is built on a copy, and Learning changes only after WriteFileInPlace succeeds.
    // A failed write therefore leaves memory matching the file.
    std::string text = learning->text;
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += FormatRemoteSignal(signal);
    if (WriteFileInPlace(learning->path, text, message) != 0) return -1;
    learning->text = text;
    learning->signals.push_back(signal);
    RemoteButton button;
    button.name = name;
    if (CodeOfItem(item, &button.code)) learning->buttons.push_back(button);
    return 0;
}

void SayWhatCame(const Learning& learning, const std::string& name, const ExportItem& item) {
    IrCode code;
    const bool hasCode = CodeOfItem(item, &code);
    std::string said = name + ": ";
    if (item.isMessage) {
        const size_t sections = item.message.sections.size();
        said += "message " + std::to_string(sections) + (sections == 1 ? " section, " : " sections, ") +
                std::to_string(code.bits) + " bits";
    } else {
        said += DescribeFrameCode(item.frame);
    }
    if (!item.isMessage && item.frame.protocol == ProtocolSony) {
        said += " (Sony's last bit runs into the pause and cannot be measured: written as 0)";
    }
    // buttons includes those learned in this run, so one button learned under two names is pointed
    // out.
    const RemoteButton* same = hasCode ? FindCodeButton(learning.buttons, code) : nullptr;
    if (same != nullptr) said += " - the same code as '" + same->name + "' already in the file";
    std::printf("%s\n", said.c_str());
    std::fflush(stdout);
}

}  // namespace

int RunLearning(const AnalyzeOptions& options)
{
    Learning learning;
    std::string message;
    // A bad remote file stops the run before Ctrl+C is caught or the port opened.
    if (OpenLearning(options.learnPath, &learning, &message) != 0) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
        return kStatusBadFile;
    }
    // Ctrl+C ends the run in order: the receiver powered down, the file
    // as the last button left it.
    CatchInterrupt();
    if (OpenReceiverPort(options.portName.c_str()) != 0) {
        ReleaseInterrupt();
        return kStatusBadFile;
    }
    std::fprintf(stderr, "%s: learning into %s from %s\n", kProgramName, options.learnPath.c_str(),
                 options.portName.c_str());
    int status = kStatusDone;
    std::string name;
    while (AskName(&name)) {
        if (!IsGoodName(name)) {
            std::printf("A name holds no control characters; try again.\n");
            continue;
        }
        if (FindNamed(learning, name) != nullptr) {
            std::printf("The file has a button named '%s' already; this one is added too.\n",
                        name.c_str());
        }
        // Bytes from presses made while the name was typed are dropped, so they are not taken as
        // this button.
        DrainPort();
        std::printf("Press %s twice (or hold it)...\n", name.c_str());
        std::fflush(stdout);
        ExportItem got;
        // WaitForButton fails only on Ctrl+C or when no analyzer could be made; the run then ends
        // with status 0.
        if (!WaitForButton(&got)) break;
        SayWhatCame(learning, name, got);
        // Buttons added before the failed write stay in the file.
        if (AddButton(&learning, name, got, &message) != 0) {
            std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
            status = kStatusWriteFailed;
            break;
        }
    }
    CloseReceiverPort();
    ReleaseInterrupt();
    return status;
}
