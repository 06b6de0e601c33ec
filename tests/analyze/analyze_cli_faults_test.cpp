// The built irtick-analyze where its surroundings fail or mislead it: an
// output that cannot be written, standard descriptors closed, a --save
// file that is the port itself, --json with inputs that cannot be read,
// and file names that carry control characters.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "analyze_cli_program.h"
#include "files.h"
#include "pty_pair.h"
#include "run_program.h"

namespace {

constexpr char kShell[] = "/bin/sh";

class AnalyzeCliFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        directory = MakeTemporaryDirectory();
        ASSERT_FALSE(directory.empty());
        capture = MakeCapture(directory, {"nec:0x00:0x45:1", "sony12:0x15:0x01:1"});
        ASSERT_FALSE(capture.empty());
        ASSERT_TRUE(WriteFile(Path("cap.bin"), capture));
    }
    void TearDown() override { RemoveTemporaryDirectory(directory); }

    std::string Path(const std::string& name) const { return directory + "/" + name; }

    // irtick-analyze with `arguments`, in the scratch directory, under a
    // shell that first does `redirections` (">/dev/full", ">&-", ...) and
    // with no controlling terminal (setsid), so that no key can come.
    ProgramResult RunRedirected(const std::string& redirections,
                                const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> shellArguments = {
            "-c", "cd \"$1\" && shift && exec setsid -w \"$0\" \"$@\" " + redirections,
            ANALYZE_CLI_PATH, directory};
        shellArguments.insert(shellArguments.end(), arguments.begin(), arguments.end());
        return RunProgram(kShell, shellArguments, "", kProgramTimeoutMs);
    }

    std::string directory;
    std::string capture;
};

}  // namespace

// A full disk, here /dev/full: every form, --help and --version included,
// says so and ends with status 1 instead of 0.
TEST_F(AnalyzeCliFaults, AnOutputThatCannotBeWrittenIsReportedWithStatusOne)
{
    const std::vector<std::vector<std::string>> runs = {
        {"--help"}, {"--version"}, {"cap.bin"}, {"--json", "cap.bin"},
        {"--sim", "cap.bin"}, {"--histogram", "cap.bin"}, {"--json", "cap.bin", "missing.bin"}};
    for (const std::vector<std::string>& arguments : runs) {
        const std::string shown = arguments.front() + (arguments.size() > 1 ? " ..." : "");
        const ProgramResult full = RunRedirected(">/dev/full", arguments);
        ASSERT_TRUE(full.exited) << shown;
        // A capture that cannot be read keeps its own status 2.
        const int expected = arguments.back() == "missing.bin" ? 2 : 1;
        EXPECT_EQ(full.exitStatus, expected) << shown << "\n" << full.errors;
        EXPECT_NE(full.errors.find("irtick-analyze: cannot write standard output: No space left"),
                  std::string::npos)
            << shown << "\n" << full.errors;

        // A closed standard output is the null device: nothing failed.
        const ProgramResult closed = RunRedirected(">&-", arguments);
        ASSERT_TRUE(closed.exited) << shown;
        EXPECT_EQ(closed.exitStatus, expected == 1 ? 0 : 2) << shown << "\n" << closed.errors;
        EXPECT_EQ(closed.errors.find("cannot write"), std::string::npos) << closed.errors;
    }
}

// Live with standard output and error closed, the --save file once took
// descriptor 1 and the report and messages went into the capture.  With no
// terminal to give keys, the run ends at the end of the recorded port.
TEST_F(AnalyzeCliFaults, LiveWithClosedStandardDescriptorsTheSaveFileHoldsOnlyTheBytes)
{
    for (const std::string closed : {">&-", "2>&-", ">&- 2>&- <&-"}) {
        const std::string saved = "saved" + std::to_string(closed.size()) + ".bin";
        const ProgramResult result = RunRedirected(closed, {"-p", "./cap.bin", "--save", saved});
        ASSERT_TRUE(result.exited) << closed;
        EXPECT_EQ(result.exitStatus, 0) << closed << "\n" << result.errors;
        EXPECT_EQ(Printable(ReadFileBytes(Path(saved))), Printable(capture)) << closed;
    }
}

// Appending to the file the port reads would read back every byte saved,
// until the disk is full: refused before the port is opened, however the
// two paths are spelt.
TEST_F(AnalyzeCliFaults, ASaveFileThatIsThePortItselfIsRefused)
{
    ASSERT_EQ(symlink("cap.bin", Path("link.bin").c_str()), 0);
    const std::vector<std::pair<std::string, std::string>> spellings = {
        {"./cap.bin", "cap.bin"}, {"./cap.bin", Path("cap.bin")}, {"./link.bin", "./cap.bin"}};
    for (const auto& [port, save] : spellings) {
        const ProgramResult result = RunRedirected("", {"-p", port, "--save", save});
        ASSERT_TRUE(result.exited) << port << " " << save;
        EXPECT_EQ(result.exitStatus, 2) << port << " " << save;
        EXPECT_NE(result.errors.find("the --save file is the port itself"), std::string::npos)
            << result.errors;
        EXPECT_EQ(result.errors.find("reading"), std::string::npos) << result.errors;
        EXPECT_EQ(ReadFileBytes(Path("cap.bin")), capture);
    }
}

// With --json standard output carries JSON lines only: the message of a
// port that cannot be opened goes to standard error, and a capture that
// cannot be read gets an error object among the others.
TEST_F(AnalyzeCliFaults, WithJsonStandardOutputHoldsOnlyJsonLines)
{
    const ProgramResult port = RunRedirected("", {"--json", "-p", "./missing-port"});
    ASSERT_TRUE(port.exited);
    EXPECT_EQ(port.exitStatus, 2);
    EXPECT_EQ(port.output, "");
    EXPECT_NE(port.errors.find("missing-port"), std::string::npos) << port.errors;

    ASSERT_EQ(mkdir(Path("folder").c_str(), 0700), 0);
    const ProgramResult captures =
        RunRedirected("", {"--json", "cap.bin", "missing.bin", "na\"me\n", "folder", "cap.bin"});
    ASSERT_TRUE(captures.exited);
    EXPECT_EQ(captures.exitStatus, 2);
    const std::vector<JsonValue> lines = ParseJsonLines(captures.output);
    ASSERT_EQ(static_cast<size_t>(std::count(captures.output.begin(), captures.output.end(), '\n')),
              lines.size())
        << captures.output;
    std::vector<std::string> errors;
    for (const JsonValue& line : lines) {
        if (FindMember(line, "type")->text != "error") continue;
        const std::vector<std::string> keys = {"type", "file", "message"};
        EXPECT_EQ(KeysOf(line), keys);
        errors.push_back(FindMember(line, "file")->text + ": " + FindMember(line, "message")->text);
    }
    const std::vector<std::string> expected = {"missing.bin: No such file or directory",
                                               "na\"me\n: No such file or directory",
                                               "folder: Is a directory"};
    EXPECT_EQ(errors, expected) << captures.output;
    // The two readable captures still have their summaries, in order.
    const size_t firstSummary = captures.output.find("\"type\":\"summary\"");
    EXPECT_LT(firstSummary, captures.output.find("missing.bin"));
    EXPECT_LT(captures.output.find("Is a directory"), captures.output.rfind("\"type\":\"summary\""));
}

// A name with a line feed or an escape character must neither break a
// message in two nor reach the terminal as a control sequence.
TEST_F(AnalyzeCliFaults, FileNamesWithControlCharactersAreShownEscaped)
{
    const std::string name = "red\x1b[31m\nline\t.bin";
    const std::string shown = "red\\x1B[31m\\nline\\t.bin";
    ASSERT_TRUE(WriteFile(Path(name), capture));

    const ProgramResult text = RunRedirected("", {name});
    ASSERT_TRUE(text.exited);
    EXPECT_EQ(text.exitStatus, 0);
    EXPECT_EQ(text.output.compare(0, shown.size() + 1, shown + "\n"), 0) << Printable(text.output);

    const ProgramResult missing = RunRedirected("", {"missing" + name});
    ASSERT_TRUE(missing.exited);
    EXPECT_EQ(missing.errors, "irtick-analyze: missing" + shown + ": No such file or directory\n");
}
