// The remote file's reader and writer: what a file holds, the messages for
// bad files, the warnings for blocks that are skipped or masked, and that
// what is written reads back the same.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "remote/remote_file.h"

namespace {

const char kHeader[] = "Filetype: IR signals file\nVersion: 1\n";

// Gathers the four outputs of ParseRemoteText so that each test can check them together: result is
// 0 when the text is accepted and -1 when it is refused.
struct Parsed {
    int32_t result;
    std::vector<RemoteSignal> signals;
    std::vector<RemoteNote> warnings;
    RemoteNote error;
};

// Passing data() and size() rather than a C string lets embedded NUL bytes, as in the "NUL byte"
// and "capture file" cases, reach the parser.
Parsed Parse(const std::string& text) {
    Parsed parsed;
    parsed.result = ParseRemoteText(text.data(), text.size(), &parsed.signals, &parsed.warnings,
                                    &parsed.error);
    return parsed;
}

TEST(RemoteFile, ReadsParsedAndRawBlocks) {
    const Parsed parsed = Parse(std::string(kHeader) +
                                "# \n"
                                "name: Power\n"
                                "type: parsed\n"
                                "protocol: NECext\n"
                                "address: 04 F3 00 00\n"
                                "command: 08 f7 00 00\n"
                                "# cold\n"
                                "name: Cold_18\n"
                                "type: raw\n"
                                "frequency: 38000\n"
                                "duty_cycle: 0.330000\n"
                                "data: 9024 4512 564 564 564\n");
    ASSERT_EQ(parsed.result, 0) << parsed.error.text;
    EXPECT_TRUE(parsed.warnings.empty());
    ASSERT_EQ(parsed.signals.size(), 2u);
    const RemoteSignal& power = parsed.signals[0];
    EXPECT_EQ(power.name, "Power");
    // A block's line is the line of its name field.
    EXPECT_EQ(power.line, 4);
    EXPECT_EQ(power.type, RemoteParsedSignal);
    EXPECT_EQ(power.protocol, RemoteNecExt);
    // The address bytes are read lowest first: "04 F3 00 00" gives 0xF304. The command shows that
    // lowercase hex is accepted too.
    EXPECT_EQ(power.address, 0xF304u);
    EXPECT_EQ(power.command, 0xF708u);
    const RemoteSignal& cold = parsed.signals[1];
    EXPECT_EQ(cold.comment, "cold");
    EXPECT_EQ(cold.type, RemoteRawSignal);
    EXPECT_EQ(cold.frequency, 38000u);
    EXPECT_DOUBLE_EQ(cold.dutyCycle, 0.33);
    EXPECT_EQ(cold.data, (std::vector<uint32_t>{9024, 4512, 564, 564, 564}));
}

// Files from Windows and editors that mark UTF-8: a byte order mark and
// CR LF line ends.
TEST(RemoteFile, ReadsByteOrderMarkAndCrLf) {
    // The literal is split after \xBF because a hex escape takes every hex digit that follows;
    // \xBFF would swallow the F of Filetype.
    const Parsed parsed = Parse("\xEF\xBB\xBF" "Filetype: IR signals file\r\nVersion: 1\r\n#\r\n"
                                "name: Mute\r\ntype: parsed\r\nprotocol: RC5\r\n"
                                "address: 05 00 00 00\r\ncommand: 0D 00 00 00\r\n");
    ASSERT_EQ(parsed.result, 0) << parsed.error.text;
    ASSERT_EQ(parsed.signals.size(), 1u);
    EXPECT_EQ(parsed.signals[0].name, "Mute");
    EXPECT_EQ(parsed.signals[0].command, 0x0Du);
}

// what only labels the failure output. line and field are what the error must name; an empty field
// means the error names no field.
struct BadFile {
    const char* what;
    std::string text;
    int32_t line;
    const char* field;
};

TEST(RemoteFile, RefusesMalformedFilesNamingLineAndField) {
    const std::string block = "#\nname: Power\ntype: parsed\nprotocol: NEC\n";
    const BadFile cases[] = {
        {"missing field", std::string(kHeader) + block + "address: 04 00 00 00\n", 4, "command"},
        {"missing type", std::string(kHeader) + "#\nname: A\nprotocol: NEC\n", 4, "type"},
        {"bad hex", std::string(kHeader) + block + "address: 04 G0 00 00\ncommand: 08 00 00 00\n", 7,
         "address"},
        {"three bytes", std::string(kHeader) + block + "address: 04 00 00\ncommand: 08 00 00 00\n", 7,
         "address"},
        {"long hex byte", std::string(kHeader) + block + "address: 004 00 00 00\n", 7, "address"},
        {"non-numeric raw value",
         std::string(kHeader) + "#\nname: A\ntype: raw\nfrequency: 38000\nduty_cycle: 0.33\n"
                                "data: 900 450 x56\n",
         8, "data"},
        {"negative raw value",
         std::string(kHeader) + "#\nname: A\ntype: raw\nfrequency: 38000\nduty_cycle: 0.33\n"
                                "data: 900 -450 560\n",
         8, "data"},
        {"duty cycle", std::string(kHeader) + "#\nname: A\ntype: raw\nfrequency: 38000\nduty_cycle: 3\n",
         7, "duty_cycle"},
        {"frequency", std::string(kHeader) + "#\nname: A\ntype: raw\nfrequency: 38k\n", 6,
         "frequency"},
        {"unknown type", std::string(kHeader) + "#\nname: A\ntype: cooked\n", 5, "type"},
        {"field twice", std::string(kHeader) + block + "protocol: NEC\n", 7, "protocol"},
        {"field before a name", std::string(kHeader) + "#\ntype: parsed\n", 4, "type"},
        {"empty name", std::string(kHeader) + "#\nname:\n", 4, "name"},
        {"no key", std::string(kHeader) + "#\nname: A\nhello\n", 5, ""},
        {"no header", "name: A\n", 1, "Filetype"},
        {"empty file", "", 1, "Filetype"},
        {"version 2", "Filetype: IR signals file\nVersion: 2\n", 2, "Version"},
        {"no version", "Filetype: IR signals file\n#\nname: A\n", 3, "Version"},
        {"capture file", std::string("\x87\x11\x23\x00\xD2\x11\x11\x23", 8), 1, "Filetype"},
        {"NUL byte", std::string(kHeader) + std::string("#\nname: A\0B\n", 12), 4, ""},
        {"10 MB line", std::string(kHeader) + "#\nname: A\ntype: raw\ndata: " +
                           std::string(10 * 1024 * 1024, '5') + "\n",
         6, ""},
    };
    // Each case must be refused with -1, the expected line and field, and a non-empty message.
    for (const BadFile& bad : cases) {
        const Parsed parsed = Parse(bad.text);
        EXPECT_EQ(parsed.result, -1) << bad.what;
        EXPECT_EQ(parsed.error.line, bad.line) << bad.what << ": " << parsed.error.text;
        EXPECT_EQ(parsed.error.field, bad.field) << bad.what << ": " << parsed.error.text;
        EXPECT_FALSE(parsed.error.text.empty()) << bad.what;
    }
}

TEST(RemoteFile, NoteNamesFileLineAndField) {
    // A note is formatted as path, line, field and text joined by colons.
    EXPECT_EQ(FormatRemoteNote("tv.ir", RemoteNote{12, "command", "bad hex byte 'G1'"}),
              "tv.ir:12: command: bad hex byte 'G1'");
    EXPECT_EQ(FormatRemoteNote("tv.ir", RemoteNote{0, "", "No such file or directory"}),
              "tv.ir: No such file or directory");
}

// A shared file often mixes protocols: a block of one the programs do not
// know is left out with a warning, the rest is read.  Values wider than
// their field (seen in the database) are masked with a warning.
TEST(RemoteFile, SkipsUnknownProtocolsAndMasksWideValues) {
    const Parsed parsed = Parse(std::string(kHeader) +
                                "#\nname: A\ntype: parsed\nprotocol: Marantz\n"
                                "address: 01 00 00 00\ncommand: 02 00 00 00\n"
                                "#\nname: B\ntype: parsed\nprotocol: SIRC15\n"
                                "address: 01 0F 00 00\ncommand: 15 00 00 00\n"
                                "#\nname: C\ntype: parsed\nprotocol: RC5X\n"
                                "address: 14 00 00 00\ncommand: 42 00 00 00\n"
                                "#\nname: D\ntype: parsed\nprotocol: nec\n"
                                "address: 04 00 00 00\ncommand: 08 00 00 00\n");
    ASSERT_EQ(parsed.result, 0) << parsed.error.text;
    // Of the four blocks, three are kept because A is skipped, so signals[0] is B.
    ASSERT_EQ(parsed.signals.size(), 3u);
    EXPECT_EQ(parsed.signals[0].name, "B");
    EXPECT_EQ(parsed.signals[0].address, 0x01u);
    EXPECT_EQ(parsed.signals[1].command, 0x02u);
    EXPECT_EQ(parsed.signals[2].protocol, RemoteNec);
    // There is one warning per skipped or masked block, each on the line of the field that caused
    // it.
    ASSERT_EQ(parsed.warnings.size(), 3u);
    EXPECT_EQ(parsed.warnings[0].line, 6);
    EXPECT_EQ(parsed.warnings[0].field, "protocol");
    EXPECT_NE(parsed.warnings[0].text.find("Marantz"), std::string::npos);
    EXPECT_EQ(parsed.warnings[1].line, 13);
    EXPECT_EQ(parsed.warnings[1].field, "address");
    EXPECT_EQ(parsed.warnings[2].line, 20);
    EXPECT_EQ(parsed.warnings[2].field, "command");
}

TEST(RemoteFile, WrittenFileReadsBackTheSame) {
    RemoteSignal parsed;
    parsed.name = "Vol+";
    parsed.protocol = RemoteKaseikyo;
    parsed.address = 0x00200280;
    parsed.command = 0x20;
    RemoteSignal raw;
    raw.name = "Fan high";
    raw.comment = "marks nominal";
    raw.type = RemoteRawSignal;
    raw.frequency = 38000;
    raw.dutyCycle = 0.33;
    raw.data = {9000, 4500, 563, 1687, 563};
    // The Kaseikyo address 0x00200280 is written lowest byte first, as "80 02 20 00", the reverse
    // of how it is read.
    const std::string text = FormatRemoteFile({parsed, raw});
    EXPECT_NE(text.find("address: 80 02 20 00\n"), std::string::npos) << text;
    const Parsed back = Parse(text);
    ASSERT_EQ(back.result, 0) << back.error.text;
    ASSERT_EQ(back.signals.size(), 2u);
    // Comparing formatted text rather than fields checks every field at once, including the
    // comment and duty cycle.
    EXPECT_EQ(FormatRemoteFile(back.signals), text);
    EXPECT_EQ(back.signals[1].data, raw.data);
    EXPECT_EQ(back.signals[1].comment, raw.comment);
}

// The database's own files, as they are: every block read, none refused.
TEST(RemoteFile, ReadsDatabaseFiles) {
    // The files are taken from the directory named by IRTICK_REMOTE_FILES. Each must read without
    // error and hold at least one block.
    const char* const names[] = {"Sony_CMT-SBT20B.ir", "Philips_mcm2000.ir",
                                 "Panasonic_N2QAYB001009.ir", "electra_smart.ir", "LG_DVX7900.ir"};
    for (const char* name : names) {
        std::string text;
        std::vector<RemoteSignal> signals;
        std::vector<RemoteNote> warnings;
        RemoteNote error;
        const std::string path = std::string(IRTICK_REMOTE_FILES) + "/" + name;
        ASSERT_EQ(ReadRemoteFile(path, &text, &signals, &warnings, &error), 0)
            << FormatRemoteNote(path, error);
        EXPECT_FALSE(signals.empty()) << name;
        // Formatting what was read, parsing it again and formatting once more must give the same
        // text. This shows that the writer's output is stable under another read.
        const Parsed again = Parse(FormatRemoteFile(signals));
        ASSERT_EQ(again.result, 0) << name << ": " << again.error.text;
        EXPECT_EQ(FormatRemoteFile(again.signals), FormatRemoteFile(signals)) << name;
    }
}

// A file that cannot be opened is refused with -1.
TEST(RemoteFile, MissingFileIsAnError) {
    std::vector<RemoteSignal> signals;
    std::vector<RemoteNote> warnings;
    RemoteNote error;
    EXPECT_EQ(ReadRemoteFile("/nonexistent/remote.ir", nullptr, &signals, &warnings, &error), -1);
    EXPECT_EQ(error.line, 0);
    EXPECT_FALSE(error.text.empty());
}

}  // namespace
