#include "analyze_live.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "analyze_input.h"
#include "analyze_terminal.h"
#include "console/console.h"
#include "console/console_output.h"
#include "link/receiver_port.h"
#include "link/serial_services.h"  // ReadClockMilliseconds

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusSaveFailed = 1;
constexpr int kStatusNoMemory = 1;
constexpr int kStatusCannotOpen = 2;
constexpr char kProgramName[] = "irtick-analyze";

// A receiver sends a byte for every burst it sees, and a room is rarely
// free of infrared for this long once a button is pressed: a line silent
// since the power-up points at the set-up.
constexpr ULONGLONG kSilentStartNoticeMilliseconds = 10000;

// Said once on standard error when no byte has come that long after the
// power-up.
struct SilentStart {
    ULONGLONG poweredAt = 0;
    bool byteSeen = false;
    bool noticed = false;
};

void NoteSilentStart(SilentStart* silent, const std::string& portName)
{
    if (silent->byteSeen || silent->noticed) return;
    if (ReadClockMilliseconds() - silent->poweredAt < kSilentStartNoticeMilliseconds) return;
    silent->noticed = true;
    std::fprintf(stderr,
                 "%s: no byte from %s in %llu s since the power-up.  Likely causes: the "
                 "adapter has no DTR and RTS lines wired (the receiver's supply); a TTL-level "
                 "adapter where the receiver needs RS-232 levels; another program, such as "
                 "ModemManager or brltty, holds the port.\n",
                 kProgramName, portName.c_str(),
                 static_cast<unsigned long long>(kSilentStartNoticeMilliseconds / 1000));
}

// The received bytes, appended to the --save file.
struct SaveFile {
    FILE* file = nullptr;
    std::string path;
    bool failed = false;
};

int OpenSaveFile(const std::string& path, const std::string& portName, SaveFile* save)
{
    save->path = path;
    if (path.empty()) return 0;
    save->file = std::fopen(path.c_str(), "ab");
    if (save->file == nullptr) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgramName, EscapeFileName(path).c_str(),
                     std::strerror(errno));
        return -1;
    }
    // Appending to the file the port reads would read back every byte it
    // saves, for ever, until the disk is full.  Looked at once the file is
    // open, as the open may have made it.
    if (IsSameFile(path, portName)) {
        std::fprintf(stderr, "%s: %s: the --save file is the port itself\n", kProgramName,
                     EscapeFileName(path).c_str());
        std::fclose(save->file);
        save->file = nullptr;
        return -1;
    }
    return 0;
}

// Written out at once: whatever ends the run later, these bytes are in the
// file.  The first failure is reported; the run goes on.
void SaveBytes(SaveFile* save, const uint8_t* bytes, size_t count)
{
    if (save->file == nullptr || count == 0 || save->failed) return;
    if (std::fwrite(bytes, 1, count, save->file) == count && std::fflush(save->file) == 0) return;
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, EscapeFileName(save->path).c_str(),
                     std::strerror(errno));
    save->failed = true;
}

void CloseSaveFile(SaveFile* save)
{
    if (save->file == nullptr) return;
    if (std::fclose(save->file) != 0 && !save->failed) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgramName, EscapeFileName(save->path).c_str(),
                     std::strerror(errno));
        save->failed = true;
    }
    save->file = nullptr;
}

// Reads until a key or Ctrl+C.  The line is silent (a pause: longer than
// any interval inside a frame) after a read that gives nothing, and after
// one that gives fewer bytes than it asked for before its total time-out:
// it ended at the 20 ms gap after its last byte.  So a frame shows within
// about 20 ms of its last byte.
void ReadUntilStopped(StreamAnalyzer* analyzer, AnalyzeReport* report, SaveFile* save,
                      const std::string& portName)
{
    uint8_t buffer[kReadBufferSize];
    std::vector<StreamEvent> events;
    SilentStart silent;
    silent.poweredAt = ReadClockMilliseconds();
    const ULONGLONG totalTimeout = ReadTotalMilliseconds(kReadBufferSize);
    while (!WasInterrupted()) {
        const ULONGLONG began = ReadClockMilliseconds();
        const unsigned count = ReadReceiver(buffer);
        const bool endedAtGap = count < kReadBufferSize && ReadClockMilliseconds() - began < totalTimeout;
        if (count > 0) {
            silent.byteSeen = true;
            SaveBytes(save, buffer, count);
            AnalyzeBytes(analyzer, report, buffer, count, &events);
        }
        if (count == 0 || endedAtGap) {
            events.clear();
            MarkStreamSilence(analyzer, &events);
            ReportStreamEvents(report, events);
            NoteSilentStart(&silent, portName);
        }
        if (IsKeyWaiting()) {
            ReadKey();  // any key ends the run
            return;
        }
    }
}

}  // namespace

int RunLiveAnalysis(const AnalyzeOptions& options, AnalyzeReport* report)
{
    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    if (analyzer == nullptr) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, std::strerror(ENOMEM));
        return kStatusNoMemory;
    }
    SaveFile save;
    if (OpenSaveFile(options.savePath, options.portName, &save) != 0) {
        FreeStreamAnalyzer(analyzer);
        return kStatusCannotOpen;
    }

    // As irtick: the keyboard is ready before the port is opened, so keys
    // typed during the power-up pause are neither echoed nor lost.
    PrepareConsole();
    // After PrepareConsole, whose SIGINT handler it replaces for the run
    // (see analyze_terminal_posix.cpp), and before the power-up pause, so
    // that a Ctrl+C during the pause also powers the receiver down.
    CatchInterrupt();
    // The receiver port unit prints its open error on standard output, as
    // irtick's display needs it, and on standard error where standard
    // output is no terminal.  irtick-analyze's messages go to standard
    // error and standard output carries the report alone (with --json
    // nothing but JSON lines): with standard output on the null device for
    // the open, the message comes once, on standard error.
    const int savedOutput = PointStandardOutputAtNull();
    const int openResult = OpenReceiverPort(options.portName.c_str());
    WriteOutHeldOutput();  // the copy held for a file or pipe, into the null device
    PutStandardOutputBack(savedOutput);
    if (openResult != 0) {
        FreeStreamAnalyzer(analyzer);
        ReleaseInterrupt();
        RestoreConsole();
        CloseSaveFile(&save);
        return kStatusCannotOpen;
    }
    std::fprintf(stderr, "%s: reading %s; any key or Ctrl+C ends the run\n", kProgramName,
                 EscapeFileName(options.portName).c_str());

    report->live = true;
    report->redrawFrames = IsOutputTerminal();
    BeginCaptureReport(report, options.portName);
    std::fflush(report->out);
    ReadUntilStopped(analyzer, report, &save, options.portName);
    CloseReceiverPort();

    std::vector<StreamEvent> events;
    FinishStreamAnalyzer(analyzer, &events);
    FreeStreamAnalyzer(analyzer);
    ReportStreamEvents(report, events);
    EndCaptureReport(report);
    EndReport(report);
    ReleaseInterrupt();
    RestoreConsole();
    CloseSaveFile(&save);
    return save.failed ? kStatusSaveFailed : kStatusDone;
}
