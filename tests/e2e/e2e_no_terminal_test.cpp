// irtick with no controlling terminal (a script, cron): no key can end the
// run, so a recorded port, a regular file or a FIFO whose writer has
// closed, ends it at its end, with status 0 and the whole display written.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files.h"
#include "run_program.h"

namespace {

constexpr int kRunTimeoutMs = 30000;
// More than the 8 KiB irtick holds for a pipe, so that the end must write
// out what is held.
constexpr int kRecordedBytes = 5000;

// The recording: bytes 10 to 209 over and over, none of them wrapped.
std::string MakeRecording()
{
    std::string bytes;
    for (int index = 0; index < kRecordedBytes; ++index) bytes += static_cast<char>(10 + index % 200);
    return bytes;
}

// What irtick shows for it: "%3i " per byte.
std::string DisplayOf(const std::string& bytes)
{
    std::string shown;
    for (const char byte : bytes) {
        char field[8];
        std::snprintf(field, sizeof field, "%3i ", static_cast<unsigned char>(byte));
        shown += field;
    }
    return shown;
}

}  // namespace

TEST(IrtickWithoutTerminal, ARecordedFileOrFifoEndsTheRunAtItsEndWithEverythingWritten)
{
    const std::string directory = MakeTemporaryDirectory();
    ASSERT_FALSE(directory.empty());
    const std::string recording = MakeRecording();
    ASSERT_TRUE(WriteFile(directory + "/cap.bin", recording));
    ASSERT_EQ(mkfifo((directory + "/fifo").c_str(), 0600), 0);

    struct PortCase {
        const char* name;
        std::string script;  // $0 irtick, $1 the directory
    };
    const PortCase cases[] = {
        {"regular file", "cd \"$1\" && exec setsid -w \"$0\" -p./cap.bin"},
        // The writer comes only after irtick has opened the FIFO: a FIFO
        // that no writer has opened yet is waited for, not taken as ended.
        {"FIFO", "cd \"$1\" && { setsid -w \"$0\" -p./fifo & sleep 0.5; cat cap.bin > fifo; "
                 "wait $!; }"},
    };
    for (const PortCase& testCase : cases) {
        const ProgramResult result =
            RunProgram("/bin/sh", {"-c", testCase.script, E2E_PROGRAM_PATH, directory}, "",
                       kRunTimeoutMs);
        ASSERT_TRUE(result.exited) << testCase.name << ": it did not end by itself";
        EXPECT_EQ(result.exitStatus, 0) << testCase.name << "\n" << result.errors;
        EXPECT_EQ(result.output, DisplayOf(recording)) << testCase.name;
    }
    RemoveTemporaryDirectory(directory);
}
