// The built irtick-analyze keeps its memory bounded whatever the input: a
// capture of zeros or of random bytes is one long unclaimed run, which
// must come out in pieces as it goes, not be held whole.  The peak is
// printed, so a run shows what the program takes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "analyze_cli_program.h"
#include "files.h"  // MakeTemporaryDirectory

namespace {

// Large enough that keeping the run (3 bytes a byte once) would pass the
// bound many times over; small enough for a few seconds a run.
constexpr size_t kCaptureBytes = 8 * 1024 * 1024;
// Generous: the program takes about 3.5 MB.
constexpr long kPeakBoundKiB = 16 * 1024;

struct PeakRun {
    int exitStatus = -1;  // -1: did not exit by itself
    long peakKiB = 0;     // the program's largest resident size
};

// Runs the built irtick-analyze with its output thrown away.
PeakRun RunWithOutputDiscarded(const std::vector<std::string>& arguments)
{
    PeakRun run;
    std::vector<std::string> words = arguments;
    words.insert(words.begin(), ANALYZE_CLI_PATH);
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int sink = open("/dev/null", O_WRONLY);
        if (sink < 0 || dup2(sink, STDOUT_FILENO) < 0) _exit(127);
        execv(ANALYZE_CLI_PATH, argv.data());
        _exit(127);
    }
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
    }
    if (WIFEXITED(status)) run.exitStatus = WEXITSTATUS(status);
    run.peakKiB = usage.ru_maxrss;
    return run;
}

// Written a piece at a time: the test itself stays small, since a child's
// peak counts the test's memory at the fork.
bool WriteCapture(const std::string& path, bool randomBytes)
{
    constexpr size_t kPieceBytes = 64 * 1024;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    std::mt19937 random(3);
    std::string piece(kPieceBytes, '\0');
    bool written = true;
    for (size_t at = 0; at < kCaptureBytes && written; at += kPieceBytes) {
        if (randomBytes) {
            for (char& byte : piece) byte = static_cast<char>(random());
        }
        written = std::fwrite(piece.data(), 1, piece.size(), file) == piece.size();
    }
    return std::fclose(file) == 0 && written;
}

TEST(AnalyzeCliMemory, PeakStaysBoundedOnLargeCapturesOfZerosAndOfRandomBytes)
{
#ifdef IRTICK_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory and quarantine dwarf the program's own";
#endif
    const std::string directory = MakeTemporaryDirectory();
    ASSERT_FALSE(directory.empty());
    const struct {
        const char* name;
        bool randomBytes;
    } captures[] = {{"zeros", false}, {"random", true}};
    for (const auto& capture : captures) {
        const std::string path = directory + "/" + capture.name + ".bin";
        ASSERT_TRUE(WriteCapture(path, capture.randomBytes)) << path;
        for (const char* form : {"--json", "--histogram"}) {
            const PeakRun run = RunWithOutputDiscarded({form, path});
            std::printf("irtick-analyze %s on %zu MB of %s: peak %ld KiB\n", form,
                        kCaptureBytes / (1024 * 1024), capture.name, run.peakKiB);
            EXPECT_EQ(run.exitStatus, 0) << form << " " << capture.name;
            EXPECT_GT(run.peakKiB, 0) << form << " " << capture.name;
            EXPECT_LT(run.peakKiB, kPeakBoundKiB) << form << " " << capture.name;
        }
        std::remove(path.c_str());
    }
    RemoveTemporaryDirectory(directory);
}

}  // namespace
