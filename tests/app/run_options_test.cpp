/*
 * Checks the command-line parser through tables of arguments and expected RunOptions fields, plus
 * FindInformationRequest and the Linux-only port paths. Parse prepends the program name as a real
 * command line would. Each check runs under a SCOPED_TRACE built by Describe, so a failure names
 * its case. PortPathCase holds separate expectations for Linux and Windows, and the platform test
 * picks one at compile time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/run_options.h"

namespace {

// The first table row shows the defaults: port COM1, wrap correction on, and every other field
// false or zero.
struct OptionsCase {
    // Parse adds the program name, so rows list only the user's arguments.
    std::vector<const char*> arguments;  // after the program name
    std::string portName;
    bool rawText;
    bool necDecoding;
    int32_t sonyBits;
    bool wrapCorrection;
    bool showMicroseconds;
};

// Taken by value so inserting the program name leaves the table row untouched.
RunOptions Parse(std::vector<const char*> arguments)
{
    arguments.insert(arguments.begin(), "irtick");
    return ParseRunOptions(static_cast<int>(arguments.size()), arguments.data());
}

// Brackets each argument so empty strings and embedded spaces stay visible: {"-s", "15"} gives
// "[-s][15]", and an empty list gives "(none)".
std::string Describe(const std::vector<const char*>& arguments)
{
    std::string text;
    for (const char* argument : arguments) text += std::string("[") + argument + "]";
    return text.empty() ? "(none)" : text;
}

// port, rawText, necDecoding, sonyBits, wrapCorrection, showMicroseconds
const OptionsCase kCases[] = {
    {{}, "COM1", false, false, 0, true, false},
    {{"-a", "-n", "-r", "-t"}, "COM1", true, true, 0, false, true},
    {{"/A", "/N", "/R", "/T"}, "COM1", true, true, 0, false, true},
    // Port names: -p takes its attached value only; bare names need "COM" and 4 bytes.
    {{"-pCOM12"}, "COM12", false, false, 0, true, false},
    {{"/PCOM2"}, "COM2", false, false, 0, true, false},
    {{"-pX"}, "X", false, false, 0, true, false},
    {{"-p/dev/ttyUSB0"}, "/dev/ttyUSB0", false, false, 0, true, false},
    {{"-p"}, "COM1", false, false, 0, true, false},
    {{"-p", "COM3"}, "COM3", false, false, 0, true, false},
    {{"-p", "3"}, "COM1", false, false, 0, true, false},
    {{"COM"}, "COM1", false, false, 0, true, false},
    {{"COM5"}, "COM5", false, false, 0, true, false},
    {{"com7"}, "com7", false, false, 0, true, false},
    {{"cOmX"}, "cOmX", false, false, 0, true, false},
    {{"/COM3"}, "COM1", false, false, 0, true, false},
    {{"-COM3"}, "COM1", false, false, 0, true, false},
    {{"-pCOM2", "COM3"}, "COM3", false, false, 0, true, false},
    {{"COM3", "-pCOM2"}, "COM2", false, false, 0, true, false},
    {{"capture.bin"}, "COM1", false, false, 0, true, false},
    // Sony frame lengths.
    {{"-s12"}, "COM1", false, false, 12, true, false},
    {{"/S15"}, "COM1", false, false, 15, true, false},
    {{"-s015"}, "COM1", false, false, 15, true, false},
    {{"-s+20"}, "COM1", false, false, 20, true, false},
    {{"-s20x"}, "COM1", false, false, 20, true, false},
    {{"-s 15"}, "COM1", false, false, 15, true, false},
    {{"-s\t\n\v\f\r12"}, "COM1", false, false, 12, true, false},
    {{"-s", "15"}, "COM1", false, false, 0, true, false},
    {{"-s"}, "COM1", false, false, 0, true, false},
    {{"-s16"}, "COM1", false, false, 0, true, false},
    {{"-s-12"}, "COM1", false, false, 0, true, false},
    {{"-s- 12"}, "COM1", false, false, 0, true, false},
    {{"-s0x14"}, "COM1", false, false, 0, true, false},
    {{"-sony"}, "COM1", false, false, 0, true, false},
    {{"-s15", "-s16"}, "COM1", false, false, 0, true, false},
    {{"-s16", "-s15"}, "COM1", false, false, 15, true, false},
    // 4294967308 = 2^32 + 12 and 4294967284 = 2^32 - 12 wrap in 32 bits.
    {{"-s4294967308"}, "COM1", false, false, 12, true, false},
    {{"-s-4294967284"}, "COM1", false, false, 12, true, false},
    {{"-s99999999999999999999999"}, "COM1", false, false, 0, true, false},
    // Ignored arguments, and -- does not end option processing.
    {{"-x", "--", "-?", "/?", "-h", "-1", "-", "/", ""}, "COM1", false, false, 0, true, false},
    {{"--", "-n"}, "COM1", false, true, 0, true, false},
    {{"-nt"}, "COM1", false, true, 0, true, false},
    {{"-\xE9", "-\xC3\xA9"}, "COM1", false, false, 0, true, false},
    {{"-a", "-n", "-s15", "-t", "-r"}, "COM1", true, true, 15, false, true},
};

// The table covers these rules. Option letters take - or / in either case. -r clears wrap
// correction and -t sets microseconds. -s reads a number attached to it, skipping leading
// whitespace, a sign and zeros and ignoring trailing text. 12, 15 and 20 are kept, while 16,
// negatives and "0x14" give 0. A later invalid -s replaces an earlier valid one. A bare name needs
// "COM" in any case plus at least one more character. The last argument naming a port wins.
TEST(RunOptions, ParsesEachCase)
{
    for (const OptionsCase& c : kCases) {
        SCOPED_TRACE(Describe(c.arguments));
        const RunOptions options = Parse(c.arguments);
        EXPECT_EQ(options.portName, c.portName);
        EXPECT_EQ(options.rawText, c.rawText);
        EXPECT_EQ(options.necDecoding, c.necDecoding);
        EXPECT_EQ(options.sonyBits, c.sonyBits);
        EXPECT_EQ(options.wrapCorrection, c.wrapCorrection);
        EXPECT_EQ(options.showMicroseconds, c.showMicroseconds);
    }
}

// On Linux a path under /dev/ and a bare ./ or ../ path name the port as
// -p would (so "-p /dev/ttyUSB0" works too: the path names it by itself);
// the last argument that names a port wins.  Windows keeps its rules:
// "/dev/ttyUSB0" is the unknown option "/d" there.
struct PortPathCase {
    // The port expected on Linux and on Windows for the same arguments.
    std::vector<const char*> arguments;
    const char* linuxPort;
    const char* windowsPort;
};

// "/p" followed by a value is the port option on both platforms. "/remote.bin" has no second
// slash, so it is not a path and leaves COM1.
const PortPathCase kPortPathCases[] = {
    {{"/dev/ttyUSB0"}, "/dev/ttyUSB0", "COM1"},
    {{"-p", "/dev/ttyUSB0"}, "/dev/ttyUSB0", "COM1"},
    {{"./capture.bin"}, "./capture.bin", "COM1"},
    {{"../capture.bin"}, "../capture.bin", "COM1"},
    {{"/dev/ttyUSB0", "-pCOM3"}, "COM3", "COM3"},
    {{"COM3", "/dev/ttyACM0"}, "/dev/ttyACM0", "COM3"},
    {{"/dev/ttyUSB0", "./capture.bin"}, "./capture.bin", "COM1"},
    {{"-t", "/dev/ttyUSB0", "-n"}, "/dev/ttyUSB0", "COM1"},
    // Any absolute path with a second "/" (no option is written so on
    // Windows), except the -p reading "/p" + value.
    {{"/home/me/remote.bin"}, "/home/me/remote.bin", "COM1"},
    {{"/tmp/remote.bin"}, "/tmp/remote.bin", "COM1"},
    {{"//remote.bin"}, "//remote.bin", "COM1"},
    {{"/p/dev/ttyUSB0"}, "/dev/ttyUSB0", "/dev/ttyUSB0"},
    {{"/P/tmp/remote.bin"}, "/tmp/remote.bin", "/tmp/remote.bin"},
    {{"/pCOM3/x"}, "COM3/x", "COM3/x"},
    {{"/tmp/remote.bin", "/pCOM2"}, "COM2", "COM2"},
    {{"/remote.bin"}, "COM1", "COM1"},
};

// Arguments of one "/" and a letter keep their option meaning next to
// a path argument.
TEST(RunOptions, SlashOptionsKeepTheirMeaningBesideAPath)
{
    // The path has a second slash, so the single-letter slash options around it are still read as
    // options.
    const RunOptions options = Parse({"/t", "/n", "/s12", "/home/me/remote.bin", "/a", "/r"});
    EXPECT_TRUE(options.showMicroseconds);
    EXPECT_TRUE(options.necDecoding);
    EXPECT_EQ(options.sonyBits, 12);
    EXPECT_TRUE(options.rawText);
    EXPECT_FALSE(options.wrapCorrection);
}

// Exactly --help and --version, wherever they stand; the first one counts.
TEST(RunOptions, FindsOnlyTheExactInformationRequests)
{
    // The request constant expected from the arguments after the program name.
    struct RequestCase {
        std::vector<const char*> arguments;
        int32_t request;
    };
    // Only the exact, case-sensitive strings count, and the first of --help or --version wins.
    // "-p--help" is a port value, not a request.
    const RequestCase cases[] = {
        {{"--help"}, kHelpRequest},
        {{"--version"}, kVersionRequest},
        {{"-n", "-pCOM3", "--help"}, kHelpRequest},
        {{"--version", "--help"}, kVersionRequest},
        {{"--help", "--version"}, kHelpRequest},
        {{"-h"}, kNoInformationRequest},
        {{"/h"}, kNoInformationRequest},
        {{"-?"}, kNoInformationRequest},
        {{"--HELP"}, kNoInformationRequest},
        {{"--hel"}, kNoInformationRequest},
        {{"--help=1"}, kNoInformationRequest},
        {{"--versions"}, kNoInformationRequest},
        {{"-p--help"}, kNoInformationRequest},
        {{}, kNoInformationRequest},
    };
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(Describe(c.arguments));
        std::vector<const char*> arguments = c.arguments;
        arguments.insert(arguments.begin(), "irtick");
        EXPECT_EQ(FindInformationRequest(static_cast<int>(arguments.size()), arguments.data()),
                  c.request);
    }
}

// The preprocessor chooses which column of each case is checked.
TEST(RunOptions, PortPathsNameThePortOnLinuxOnly)
{
    for (const PortPathCase& c : kPortPathCases) {
        SCOPED_TRACE(Describe(c.arguments));
        const RunOptions options = Parse(c.arguments);
#ifdef _WIN32
        EXPECT_EQ(options.portName, c.windowsPort);
#else
        EXPECT_EQ(options.portName, c.linuxPort);
#endif
    }
}

// Changing the argument buffer after parsing ("-pCOM9" becomes "-pCOM0") must not change the
// parsed name, so portName holds its own copy.
TEST(RunOptions, PortNameIsTheRecordsOwnCopy)
{
    char argument[] = "-pCOM9";
    const char* arguments[] = {"irtick", argument};
    const RunOptions options = ParseRunOptions(2, arguments);
    argument[5] = '0';
    EXPECT_EQ(options.portName, "COM9");
}

// Arguments past the count are ignored, and a zero or negative count parses as no arguments at
// all.
TEST(RunOptions, CountOfOneOrLessTakesNothing)
{
    const char* arguments[] = {"irtick", "-n"};
    EXPECT_FALSE(ParseRunOptions(1, arguments).necDecoding);
    EXPECT_FALSE(ParseRunOptions(0, arguments).necDecoding);
    EXPECT_FALSE(ParseRunOptions(-3, arguments).necDecoding);
}

}  // namespace
