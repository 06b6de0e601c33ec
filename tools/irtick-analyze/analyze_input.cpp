/*
 * Reads a capture from a file or standard input in 64 KiB chunks, can reverse the CRLF expansion,
 * and feeds the bytes to a stream analyzer whose events go into the report. AnalyzeCapture drives
 * the whole run. It opens the input, creates the analyzer, begins the report and feeds chunks
 * until end or error. Then it flushes any held 13 through FinishCrlf, finishes the analyzer and
 * ends the report. CrlfUndo carries one held byte between UndoCrlf calls, so a 13 10 pair may be
 * split across two chunks.
 */
#include "analyze_input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "analyze_terminal.h"

const char kStandardInputName[] = "-";
const char kStandardInputTitle[] = "standard input";

namespace {

constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kLineFeed = 10;
constexpr size_t kReadChunkSize = 64 * 1024;

}  // namespace

void UndoCrlf(CrlfUndo* undo, const uint8_t* bytes, size_t count, std::vector<uint8_t>* out)
{
    for (size_t index = 0; index < count; ++index) {
        const uint8_t byte = bytes[index];
        if (undo->returnHeld) {
            undo->returnHeld = false;
            // 13 10 was a 10; a 13 before anything else was a 13.
            if (byte == kLineFeed) {
                out->push_back(kLineFeed);
                continue;
            }
            out->push_back(kCarriageReturn);
        }
        // A 13 is held rather than written, so 13 13 10 gives 13 10: the second 13 releases the
        // first, then pairs with the 10.
        if (byte == kCarriageReturn) {
            undo->returnHeld = true;
        } else {
            out->push_back(byte);
        }
    }
}

void FinishCrlf(CrlfUndo* undo, std::vector<uint8_t>* out)
{
    if (undo->returnHeld) out->push_back(kCarriageReturn);
    // Clearing the flag lets the same CrlfUndo start a new stream.
    undo->returnHeld = false;
}

void AnalyzeBytes(StreamAnalyzer* analyzer, AnalyzeReport* report, const uint8_t* bytes,
                  size_t count, std::vector<StreamEvent>* events)
{
    CountCaptureBytes(report, bytes, count);
    events->clear();
    FeedStreamAnalyzer(analyzer, bytes, count, events);
    ReportStreamEvents(report, *events);
}

int AnalyzeCapture(const std::string& name, bool undoCrlf, AnalyzeReport* report,
                   std::string* message)
{
    // Standard input is only the exact name '-'; it is switched to binary and never closed here.
    const bool standardInput = name == kStandardInputName;
    FILE* file = nullptr;
    if (standardInput) {
        SetStandardInputBinary();
        file = stdin;
    } else {
        file = std::fopen(name.c_str(), "rb");
        if (file == nullptr) {
            *message = std::strerror(errno);
            return -1;
        }
    }

    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    if (analyzer == nullptr) {
        if (!standardInput) std::fclose(file);
        *message = name + ": " + std::strerror(ENOMEM);
        return -1;
    }
    report->file = standardInput ? std::string() : name;
    BeginCaptureReport(report, standardInput ? kStandardInputTitle : name);
    CrlfUndo undo;
    // Not zero-filled: a small capture touches only the bytes it reads.
    const std::unique_ptr<uint8_t[]> chunk(new uint8_t[kReadChunkSize]);
    std::vector<uint8_t> undone;
    std::vector<StreamEvent> events;
    int result = 0;
    for (;;) {
        const size_t count = std::fread(chunk.get(), 1, kReadChunkSize, file);
        // A short nonzero read is analysed and reading goes on; only 0 ends the loop, and ferror
        // tells a read error from end of file.
        if (count == 0) {
            if (std::ferror(file)) {
                *message = std::strerror(errno);
                result = -1;
            }
            break;
        }
        if (!undoCrlf) {
            AnalyzeBytes(analyzer, report, chunk.get(), count, &events);
            continue;
        }
        undone.clear();
        UndoCrlf(&undo, chunk.get(), count, &undone);
        AnalyzeBytes(analyzer, report, undone.data(), undone.size(), &events);
    }
    if (!standardInput) std::fclose(file);
    if (result != 0) {
        FreeStreamAnalyzer(analyzer);
        return result;
    }

    // This also runs without --crlf: undone is then empty and AnalyzeBytes gets a zero count.
    undone.clear();
    if (undoCrlf) FinishCrlf(&undo, &undone);
    AnalyzeBytes(analyzer, report, undone.data(), undone.size(), &events);
    events.clear();
    FinishStreamAnalyzer(analyzer, &events);
    FreeStreamAnalyzer(analyzer);
    ReportStreamEvents(report, events);
    EndCaptureReport(report);
    return 0;
}
