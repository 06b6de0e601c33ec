// irtick-analyze with remote files, the built programs end to end: a file
// played by irtick-sim, captured, then named (--remote) and exported
// (--export ir, lircd, pronto, csv).  Each export is read back by the
// conventions of its own format and must give the codes that were played.

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "analyze_cli_program.h"
#include "files.h"
#include "ir/receiver.h"
#include "remote/pronto.h"
#include "remote/remote_codes.h"

namespace {

const std::string kFiles = IRTICK_REMOTE_FILES;

// Fixture giving each test its own temporary directory, made in SetUp and removed in TearDown, so
// capture and export files from one test never meet another's.
class AnalyzeCliRemote : public ::testing::Test {
protected:
    void SetUp() override { directory = MakeTemporaryDirectory(); }
    void TearDown() override { RemoveTemporaryDirectory(directory); }
    // What irtick-sim sends for the items, in a capture file.
    std::string CaptureFile(const std::vector<std::string>& items) {
        // The counter makes names capture1.bin, capture2.bin and so on, so a test that captures
        // more than once (the long-message test replays a second capture) never overwrites one it
        // still reads.
        const std::string path = directory + "/capture" + std::to_string(++captures) + ".bin";
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void; the path is returned even when the write fails, and the analyzer run on
        // it then fails the test.
        EXPECT_TRUE(WriteFile(path, MakeCapture(directory, items)));
        return path;
    }
    std::string directory;
    // Only ever incremented, so names stay unique for the fixture's lifetime.
    int captures = 0;
};

// Parses remote-file text; a non-zero return fails the test with the error's line, field and text
// plus the whole input. Warnings are gathered but not checked, and whatever signals were parsed
// are returned even on failure.
std::vector<RemoteSignal> ReadSignalsOf(const std::string& text) {
    std::vector<RemoteSignal> signals;
    std::vector<RemoteNote> warnings;
    RemoteNote error;
    EXPECT_EQ(ParseRemoteText(text.data(), text.size(), &signals, &warnings, &error), 0)
        << error.line << ": " << error.field << ": " << error.text << "\n" << text;
    return signals;
}

std::vector<RemoteSignal> ReadSignalsAt(const std::string& path) {
    return ReadSignalsOf(ReadFileBytes(path));
}

// Gives "protocol/bits/value" with the value in decimal; equal strings mean equal decoded codes,
// and the protocol name prefix is what the raw-export test checks with substr.
std::string Describe(const IrCode& code) {
    return std::string(ProtocolName(code.protocol)) + "/" + std::to_string(code.bits) + "/" +
           std::to_string(code.value);
}

// The distinct codes of the blocks, in order.
std::vector<std::string> DistinctCodes(const std::vector<RemoteSignal>& signals) {
    std::vector<std::string> codes;
    for (const RemoteSignal& signal : signals) {
        IrCode code;
        // Signals that decode to no code are dropped, so only decodable blocks take part in
        // comparisons.
        if (!CodeOfSignal(signal, &code)) continue;
        const std::string text = Describe(code);
        // A linear scan keeps codes in order of first appearance, unlike a std::set; the lircd
        // tests sort both sides because lircd output is grouped differently.
        bool known = false;
        for (const std::string& seen : codes) known = known || seen == text;
        if (!known) codes.push_back(text);
    }
    return codes;
}

// Wraps each duration train as a raw signal and decodes it. Every train yields one entry, with "no
// code" holding its place, so a train that fails to decode shows up as a mismatch instead of
// vanishing. Results are not deduplicated, so a code exported twice also fails a comparison with
// DistinctCodes.
std::vector<std::string> CodesOfDurations(const std::vector<std::vector<uint32_t>>& trains) {
    std::vector<std::string> codes;
    for (const std::vector<uint32_t>& durations : trains) {
        RemoteSignal raw;
        raw.type = RemoteRawSignal;
        raw.data = durations;
        IrCode code;
        codes.push_back(CodeOfSignal(raw, &code) ? Describe(code) : "no code");
    }
    return codes;
}

// Remote files used by the parsed-block and lircd round-trip tests, each played whole.
const char* const kPlayedFiles[] = {"Sony_CMT-SBT20B.ir", "Philips_mcm2000.ir",
                                    "Panasonic_N2QAYB001009.ir", "LG_DVX7900.ir"};

// Every parsed block played, captured, decoded and exported comes back as
// an equal block; --remote names every press.
TEST_F(AnalyzeCliRemote, PlayedFilesExportToEqualBlocksAndEveryPressIsNamed) {
    for (const char* name : kPlayedFiles) {
        const std::string file = kFiles + "/" + name;
        // An "ir:" item plays every signal of the file.
        const std::string capture = CaptureFile({"ir:" + file});
        ASSERT_FALSE(capture.empty());
        const ProgramResult exported = RunAnalyze({"--export", "ir", capture});
        ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
        const std::vector<RemoteSignal> original = ReadSignalsAt(file);
        // Compares distinct codes, so repeated presses in the capture or repeated blocks in the
        // file do not matter, but a missing or extra code does.
        EXPECT_EQ(DistinctCodes(ReadSignalsOf(exported.output)), DistinctCodes(original)) << name;

        const ProgramResult named = RunAnalyze({"--remote", file, "--json", capture});
        ASSERT_EQ(named.exitStatus, 0) << named.errors;
        std::istringstream lines(named.output);
        std::string line;
        int64_t frames = 0;
        int64_t buttons = 0;
        while (std::getline(lines, line)) {
            // Only JSON lines whose type is frame are counted; a frame counts as named when the
            // line carries a button field.
            if (line.find("\"type\":\"frame\"") == std::string::npos) continue;
            ++frames;
            if (line.find(",\"button\":\"") != std::string::npos) ++buttons;
        }
        // Guards against a vacuous pass where zero frames would also give zero buttons.
        EXPECT_GT(frames, 0) << name;
        EXPECT_EQ(buttons, frames) << name;
    }
}

TEST_F(AnalyzeCliRemote, TextFormNamesThePressAndNamesFileNamesTheExport) {
    const std::string file = kFiles + "/Philips_mcm2000.ir";
    const std::vector<RemoteSignal> signals = ReadSignalsAt(file);
    // Appending a signal name to the "ir:" item plays only that signal, here the file's second
    // one.
    const std::string capture = CaptureFile({"ir:" + file + ":" + signals[1].name});
    const ProgramResult text = RunAnalyze({"--remote", file, capture});
    // The text form shows the matched button in square brackets.
    EXPECT_NE(text.output.find("[" + signals[1].name + "]"), std::string::npos) << text.output;
    const ProgramResult csv = RunAnalyze({"--export", "csv", "--names", file, capture});
    ASSERT_EQ(csv.exitStatus, 0) << csv.errors;
    // The first CSV line is the header.
    EXPECT_EQ(csv.output.substr(0, csv.output.find('\n')), "name,protocol,address,command,data");
    // The second line must start with the name and ",RC5,", which is 5 characters, so the name
    // plus 5 covers exactly that prefix.
    EXPECT_EQ(csv.output.compare(csv.output.find('\n') + 1, signals[1].name.size() + 5,
                                 signals[1].name + ",RC5,"),
              0)
        << csv.output;
}

// A small reader of lircd.conf as lircd reads it: bits sent first highest,
// pre_data before the code and post_data after it; SPACE_ENC bits as
// mark and space pairs, RC5 and RC6 as bi-phase half bits, rc6_mask's bits
// twice as wide.  Gives each code's durations.
struct LircdRemote {
    // Parameters of one lircd remote block, reset at each "begin remote". A zero header, plead or
    // ptrail means the field is absent and nothing is sent for it.
    std::string flags;
    // Mark and space lengths in microseconds, as lircd writes them.
    uint32_t header[2] = {0, 0};
    uint32_t one[2] = {0, 0};
    uint32_t zero[2] = {0, 0};
    uint32_t ptrail = 0;
    uint32_t plead = 0;
    int bits = 0;
    int preBits = 0;
    int postBits = 0;
    uint64_t pre = 0;
    uint64_t post = 0;
    // Bit positions, counted from the lowest bit of the full pre+code+post value, whose bi-phase
    // halves are doubled.
    uint64_t rc6Mask = 0;
};

// Appends one half to a train of alternating durations that starts with a mark, so even indexes
// are marks. A half of the same kind as the last entry is added to it, which joins bi-phase
// halves: {889} plus a mark of 889 becomes {1778}. A space arriving at an empty train is dropped,
// so a train never starts with a space.
void AddDuration(bool mark, uint32_t length, std::vector<uint32_t>* durations) {
    if (durations->size() % 2 == (mark ? 1u : 0u) && !durations->empty()) {
        durations->back() += length;
    } else if (!durations->empty() || mark) {
        durations->push_back(length);
    }
}

std::vector<uint32_t> LircdDurations(const LircdRemote& remote, uint64_t code) {
    const int total = remote.preBits + remote.bits + remote.postBits;
    // pre sits above the code and post below it; with preBits 16, bits 16, postBits 0, pre 0x10EF
    // and code 0x00FF the value is 0x10EF00FF and total is 32.
    const uint64_t value = (remote.pre << (remote.bits + remote.postBits)) | (code << remote.postBits) |
                           remote.post;
    std::vector<uint32_t> durations;
    if (remote.header[0] > 0) {
        AddDuration(true, remote.header[0], &durations);
        AddDuration(false, remote.header[1], &durations);
    }
    if (remote.plead > 0) AddDuration(true, remote.plead, &durations);
    const bool rc5 = remote.flags.find("RC5") != std::string::npos;
    const bool rc6 = remote.flags.find("RC6") != std::string::npos;
    // Bits go out highest first, from index total-1 down to 0.
    for (int index = total - 1; index >= 0; index--) {
        const bool bit = ((value >> index) & 1u) != 0;
        const uint32_t* pair = bit ? remote.one : remote.zero;
        if (rc5 || rc6) {
            // A bit set in rc6_mask at this index doubles both halves of this bit.
            const uint32_t width = ((remote.rc6Mask >> index) & 1u) ? 2 : 1;
            // RC6 sends a 1 as mark then space; RC5 the opposite, so a 1 there starts with a
            // space, which AddDuration drops when it would open the train.
            const bool markFirst = rc6 ? bit : !bit;
            AddDuration(markFirst, pair[0] * width, &durations);
            AddDuration(!markFirst, pair[1] * width, &durations);
        } else {
            AddDuration(true, pair[0], &durations);
            AddDuration(false, pair[1], &durations);
        }
    }
    if (remote.ptrail > 0) AddDuration(true, remote.ptrail, &durations);
    // Keeps the train odd in length, mark first and mark last, as raw trains are checked to be.
    if (durations.size() % 2 == 0) durations.pop_back();  // a space before the gap
    return durations;
}

// Reads lircd.conf line by line. Parameter lines fill the current remote and must come before its
// codes block, since each code is expanded with the parameters seen so far. In "begin codes", each
// line is a name and a hex code that becomes one train; in "begin raw_codes", a name line opens a
// train and the number lines that follow extend it. Trains come back in file order.
std::vector<std::vector<uint32_t>> ReadLircd(const std::string& text) {
    std::vector<std::vector<uint32_t>> trains;
    std::istringstream lines(text);
    std::string line;
    LircdRemote remote;
    bool inCodes = false;
    bool inRaw = false;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        // The key is empty on blank or all-space lines.
        if (key.empty() || key[0] == '#') continue;
        if (key == "begin") {
            std::string what;
            words >> what;
            // Only "begin remote" resets, so one remote's parameters never leak into the next.
            if (what == "remote") remote = LircdRemote();
            inCodes = what == "codes";
            inRaw = what == "raw_codes";
        } else if (key == "end") {
            // Any end, including "end remote", leaves both code modes.
            inCodes = inRaw = false;
        } else if (inRaw) {
            if (key == "name") {
                trains.emplace_back();
            } else {
                // The first number was already taken into key by the word read, so it is converted
                // here before the rest of the line.
                trains.back().push_back(static_cast<uint32_t>(std::stoul(key)));
                uint32_t value = 0;
                while (words >> value) trains.back().push_back(value);
            }
        } else if (inCodes) {
            std::string code;
            words >> code;
            // The first word was the button name; only the first code after it is read. stoull
            // with base 16 accepts an optional 0x prefix.
            trains.push_back(LircdDurations(remote, std::stoull(code, nullptr, 16)));
        } else if (key == "flags") {
            words >> remote.flags;
        } else if (key == "header") {
            words >> remote.header[0] >> remote.header[1];
        } else if (key == "one") {
            words >> remote.one[0] >> remote.one[1];
        } else if (key == "zero") {
            words >> remote.zero[0] >> remote.zero[1];
        } else if (key == "ptrail") {
            words >> remote.ptrail;
        } else if (key == "plead") {
            words >> remote.plead;
        } else if (key == "bits") {
            words >> remote.bits;
        } else if (key == "pre_data_bits") {
            words >> remote.preBits;
        } else if (key == "post_data_bits") {
            words >> remote.postBits;
        } else if (key == "pre_data" || key == "post_data" || key == "rc6_mask") {
            std::string hex;
            words >> hex;
            const uint64_t value = std::stoull(hex, nullptr, 16);
            (key == "pre_data" ? remote.pre : key == "post_data" ? remote.post : remote.rc6Mask) = value;
        }
    }
    return trains;
}

TEST_F(AnalyzeCliRemote, LircdExportReadsBackAsTheSameCodes) {
    for (const char* name : kPlayedFiles) {
        const std::string file = kFiles + "/" + name;
        const std::string capture = CaptureFile({"ir:" + file});
        const ProgramResult exported = RunAnalyze({"--export", "lircd", capture});
        ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
        // One entry per exported train, in the order ReadLircd found them.
        std::vector<std::string> codes = CodesOfDurations(ReadLircd(exported.output));
        std::vector<std::string> expected = DistinctCodes(ReadSignalsAt(file));
        // lircd groups codes by remote: compare as sets.
        std::sort(codes.begin(), codes.end());
        std::sort(expected.begin(), expected.end());
        // Sorting without deduplicating means a code exported twice still fails.
        EXPECT_EQ(codes, expected) << name << "\n" << exported.output.substr(0, 2000);
    }
}

// JVC, Sharp and LG have no parsed form: raw blocks; lircd has a form for
// JVC and LG, Sharp's pair goes as a raw code.
TEST_F(AnalyzeCliRemote, ProtocolsWithoutParsedFormExportAsRaw) {
    // Three frames in protocols that have no parsed form in the remote file, separated by 100
    // pauses.
    const std::string capture =
        CaptureFile({"jvc:0x03:0x2A", "pause:100", "sharp:0x11:0x5A", "pause:100",
                                "lg:0x88C0051"});
    const ProgramResult ir = RunAnalyze({"--export", "ir", capture});
    ASSERT_EQ(ir.exitStatus, 0) << ir.errors;
    const std::vector<RemoteSignal> signals = ReadSignalsOf(ir.output);
    // One raw block for each frame.
    ASSERT_EQ(signals.size(), 3u) << ir.output;
    for (const RemoteSignal& signal : signals) {
        EXPECT_EQ(signal.type, RemoteRawSignal);
        // An odd count means each raw train starts and ends with a mark.
        EXPECT_EQ(signal.data.size() % 2, 1u);
    }
    EXPECT_NE(ir.output.find("# raw: nominal marks"), std::string::npos);
    const std::vector<std::string> codes = DistinctCodes(signals);
    ASSERT_EQ(codes.size(), 3u);
    // Codes keep capture order: JVC, then Sharp, then LG.
    EXPECT_EQ(codes[0].substr(0, 4), "JVC/");
    EXPECT_EQ(codes[1].substr(0, 6), "Sharp/");
    EXPECT_EQ(codes[2].substr(0, 3), "LG/");
    const ProgramResult lircd = RunAnalyze({"--export", "lircd", capture});
    std::vector<std::string> readBack = CodesOfDurations(ReadLircd(lircd.output));
    std::vector<std::string> sorted = codes;
    std::sort(readBack.begin(), readBack.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(readBack, sorted) << lircd.output;
    // At least one code has no lircd form and must land in a raw_codes block.
    EXPECT_NE(lircd.output.find("begin raw_codes"), std::string::npos);
}

// The "bitstring"s of the message sections in --json output, in order.
std::vector<std::string> SectionBits(const std::string& output) {
    std::vector<std::string> bits;
    const std::string key = "\"bitstring\":\"";
    for (size_t at = output.find(key); at != std::string::npos; at = output.find(key, at + 1)) {
        const size_t start = at + key.size();
        bits.push_back(output.substr(start, output.find('"', start) - start));
    }
    return bits;
}

// A long message (no protocol's frame) goes as a raw block with a comment
// on its marks; played back, it is the same message.  Its two presses are
// one item.
TEST_F(AnalyzeCliRemote, LongMessagesExportAsRawBlocksThatReplayAsTheSameMessage) {
    std::string train = "us:10000";
    // 56 bits, seven groups of eight.
    const char bits[] = "00110011001110001000010111111010001011111110101010011001";
    // Each bit becomes one value after a 10000 lead: 1500 for a 1 and 600 for a 0.
    for (const char* bit = bits; *bit != '\0'; ++bit) train += *bit == '1' ? ",1500" : ",600";
    // The same message twice with a 200 pause; the export must still hold one block.
    const std::string capture = CaptureFile({train, "pause:200", train});
    const ProgramResult exported = RunAnalyze({"--export", "ir", capture});
    ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
    const std::vector<RemoteSignal> signals = ReadSignalsOf(exported.output);
    ASSERT_EQ(signals.size(), 1u) << exported.output;
    EXPECT_EQ(signals[0].type, RemoteRawSignal);
    EXPECT_NE(signals[0].comment.find("long message"), std::string::npos);
    const std::string file = directory + "/message.ir";
    ASSERT_TRUE(WriteFile(file, exported.output));
    // The export is written to a file and played again through a fresh capture; the analyzer must
    // find exactly one section carrying the same bits.
    const ProgramResult replayed = RunAnalyze({"--json", CaptureFile({"ir:" + file})});
    EXPECT_EQ(SectionBits(replayed.output), std::vector<std::string>{bits}) << replayed.output;
    const ProgramResult csv = RunAnalyze({"--export", "csv", capture});
    // In CSV the message appears as code_1, with protocol "message", empty address and command,
    // and the bits as data.
    EXPECT_NE(csv.output.find(std::string("code_1,message,,,") + bits + "\n"), std::string::npos)
        << csv.output;
}

// An air conditioner's raw blocks (long messages) name its presses and
// its export.  Played as the file has them, and jittered: then the
// intervals stray from the file's by more than a tick, yet each message
// carries the file's bits.
TEST_F(AnalyzeCliRemote, LongMessagesMatchTheRawBlocksOfAFile) {
    const std::string file = kFiles + "/electra_smart.ir";
    const std::vector<RemoteSignal> signals = ReadSignalsAt(file);
    // The file holds exactly two raw blocks; the checks below compare presses to them by index.
    ASSERT_EQ(signals.size(), 2u);
    // Jitter 0 plays the file exactly; 5 makes intervals stray, yet the bits must still match.
    for (int jitter : {0, 5}) {
        SCOPED_TRACE("jitter " + std::to_string(jitter));
        const std::string path = directory + "/ac" + std::to_string(jitter) + ".bin";
        ASSERT_TRUE(WriteFile(path, MakeCapture(directory, {"ir:" + file}, jitter, 7)));

        const ProgramResult named = RunAnalyze({"--remote", file, "--json", path});
        ASSERT_EQ(named.exitStatus, 0) << named.errors;
        std::vector<std::string> buttons;
        std::istringstream lines(named.output);
        std::string line;
        const std::string key = ",\"button\":\"";
        while (std::getline(lines, line)) {
            // Only message lines count; a message with no button field is recorded as "none", so a
            // missed match shows in the comparison.
            if (line.find("\"type\":\"message\"") == std::string::npos) continue;
            const size_t at = line.find(key);
            const size_t from = at + key.size();
            buttons.push_back(at == std::string::npos ? "none" : line.substr(from, line.find('"', from) - from));
        }
        // Each message must carry the name of the file's block at the same position.
        EXPECT_EQ(buttons, (std::vector<std::string>{signals[0].name, signals[1].name})) << named.output;
        const ProgramResult text = RunAnalyze({"--remote", file, path});
        // In the text form, the second message's bits line ends with its button in brackets.
        EXPECT_NE(text.output.find("bits  [" + signals[1].name + "]\n"), std::string::npos) << text.output;

        const ProgramResult exported = RunAnalyze({"--export", "ir", "--names", file, path});
        ASSERT_EQ(exported.exitStatus, 0) << exported.errors;
        const std::vector<RemoteSignal> back = ReadSignalsOf(exported.output);
        ASSERT_EQ(back.size(), 2u) << exported.output;
        // --names carries the file's names onto the exported blocks, which stay raw.
        for (size_t index = 0; index < back.size(); index++) {
            EXPECT_EQ(back[index].name, signals[index].name);
            EXPECT_EQ(back[index].type, RemoteRawSignal);
        }
        // Another file's buttons name none of them.
        const ProgramResult other = RunAnalyze({"--remote", kFiles + "/Philips_mcm2000.ir", "--json", path});
        // No button field may appear anywhere in the output.
        EXPECT_EQ(other.output.find("\"button\""), std::string::npos) << other.output;
    }
}

// Each Pronto line decodes to the frame's intervals within one tick.
TEST_F(AnalyzeCliRemote, ProntoExportDecodesToTheSameIntervals) {
    const std::string file = kFiles + "/Sony_CMT-SBT20B.ir";
    const std::string capture = CaptureFile(
        {"ir:" + file, "pause:100", "rc6:0x00:0x0C", "pause:100", "jvc:0x03:0x2A"});
    const ProgramResult pronto = RunAnalyze({"--export", "pronto", capture});
    ASSERT_EQ(pronto.exitStatus, 0) << pronto.errors;
    // The ir export is the reference: Pronto line i must match block i in name, code and timing.
    const ProgramResult ir = RunAnalyze({"--export", "ir", capture});
    const std::vector<RemoteSignal> blocks = ReadSignalsOf(ir.output);
    std::istringstream lines(pronto.output);
    std::string line;
    size_t index = 0;
    int64_t worst = 0;
    for (; std::getline(lines, line); index++) {
        ASSERT_LT(index, blocks.size());
        const size_t colon = line.find(": ");
        ASSERT_NE(colon, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, colon), blocks[index].name);
        std::vector<uint32_t> durations;
        uint32_t carrier = 0;
        std::string problem;
        ASSERT_EQ(ParseProntoText(line.substr(colon + 2), &durations, &carrier, &problem), 0) << problem;
        DecodedFrame frame;
        std::vector<uint32_t> nominal;
        uint32_t nominalCarrier = 0;
        // Parsed blocks are expanded to their nominal durations; raw blocks already hold
        // durations.
        if (blocks[index].type == RemoteParsedSignal) {
            ASSERT_TRUE(FrameOfSignal(blocks[index], &frame));
            ASSERT_TRUE(NominalDurationsOfFrame(frame, &nominal, &nominalCarrier));
        } else {
            nominal = blocks[index].data;
        }
        // The Pronto form has one more duration than the odd raw train, since it counts in
        // mark-space pairs.
        ASSERT_EQ(durations.size(), nominal.size() + 1) << line;
        // Compares whole mark+space periods, not each half, and keeps the largest difference over
        // every line.
        for (size_t at = 0; at + 1 < nominal.size(); at += 2) {
            const int64_t apart = static_cast<int64_t>(durations[at] + durations[at + 1]) -
                                  static_cast<int64_t>(nominal[at] + nominal[at + 1]);
            worst = std::max<int64_t>(worst, apart < 0 ? -apart : apart);
        }
        // Decoding the Pronto durations must give the same code as the block.
        EXPECT_EQ(CodesOfDurations({durations}), DistinctCodes({blocks[index]})) << line;
    }
    EXPECT_EQ(index, blocks.size());
    // No period may differ from nominal by more than one tick.
    EXPECT_LE(worst, kTickMicroseconds);
}

TEST_F(AnalyzeCliRemote, BadRemoteFilesAreRefusedNamingFileLineAndField) {
    const std::string bad = directory + "/bad.ir";
    ASSERT_TRUE(WriteFile(bad, "Filetype: IR signals file\nVersion: 1\n#\nname: Power\ntype: raw\n"
                               "frequency: 38000\nduty_cycle: 0.33\ndata: 9000 4500 five\n"));
    const std::string capture = CaptureFile({"nec:0x04:0x08"});
    // Both --remote and --names load the file and must refuse it the same way: exit 2, the
    // file:line: field: message form, and nothing on standard output.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--remote", bad, capture},
          std::vector<std::string>{"--export", "ir", "--names", bad, capture}}) {
        const ProgramResult result = RunAnalyze(arguments);
        EXPECT_EQ(result.exitStatus, 2);
        EXPECT_NE(result.errors.find(bad + ":8: data: 'five'"), std::string::npos) << result.errors;
        EXPECT_EQ(result.output, "");
    }
    // A capture given as a remote file.
    const ProgramResult binary = RunAnalyze({"--remote", capture, capture});
    EXPECT_EQ(binary.exitStatus, 2);
    // A binary capture fails on its first line as not being a remote file.
    EXPECT_NE(binary.errors.find(capture + ":1: Filetype: not a remote file"), std::string::npos)
        << binary.errors;
    // An unknown protocol is a warning, not a refusal.
    const std::string mixed = directory + "/mixed.ir";
    ASSERT_TRUE(WriteFile(mixed, "Filetype: IR signals file\nVersion: 1\n#\nname: A\ntype: parsed\n"
                                 "protocol: Marantz\naddress: 01 00 00 00\ncommand: 01 00 00 00\n"
                                 "#\nname: Power\ntype: parsed\nprotocol: NEC\n"
                                 "address: 04 00 00 00\ncommand: 08 00 00 00\n"));
    const ProgramResult warned = RunAnalyze({"--remote", mixed, "--json", capture});
    EXPECT_EQ(warned.exitStatus, 0) << warned.errors;
    EXPECT_NE(warned.errors.find(mixed + ":6: protocol: unknown protocol 'Marantz'"), std::string::npos)
        << warned.errors;
    // The NEC block with address 04 and command 08 still names the captured nec:0x04:0x08 press.
    EXPECT_NE(warned.output.find(",\"button\":\"Power\"}"), std::string::npos) << warned.output;
}

TEST_F(AnalyzeCliRemote, ExportFileIsLeftAloneWhenACaptureFails) {
    const std::string capture = CaptureFile({"nec:0x04:0x08"});
    const std::string out = directory + "/out.ir";
    ASSERT_TRUE(WriteFile(out, "keep me\n"));
    // The second capture does not exist, so the run fails and -o must not touch the existing file.
    const ProgramResult failed = RunAnalyze({"--export", "ir", "-o", out, capture, directory + "/missing"});
    EXPECT_EQ(failed.exitStatus, 2);
    EXPECT_EQ(ReadFileBytes(out), "keep me\n");
    const ProgramResult written = RunAnalyze({"--export", "ir", "-o", out, capture});
    EXPECT_EQ(written.exitStatus, 0) << written.errors;
    // With -o, the export goes to the file and standard output stays empty.
    EXPECT_EQ(written.output, "");
    const std::vector<RemoteSignal> signals = ReadSignalsAt(out);
    ASSERT_EQ(signals.size(), 1u);
    EXPECT_EQ(signals[0].protocol, RemoteNec);
    EXPECT_EQ(signals[0].address, 0x04u);
    EXPECT_EQ(signals[0].command, 0x08u);
}

TEST_F(AnalyzeCliRemote, OptionsThatNeedEachOther) {
    // Each case is an option, its value, and a fragment of the expected error.
    const char* const cases[][3] = {
        {"--export", "xml", "unknown format 'xml'"},
        {"--names", "x.ir", "--names needs --export"},
        {"-o", "x.ir", "-o needs --export"},
        {"--learn", "x.ir", "--learn needs --port"},
    };
    for (const auto& item : cases) {
        const ProgramResult result = RunAnalyze({item[0], item[1]});
        EXPECT_EQ(result.exitStatus, 2) << item[0];
        EXPECT_NE(result.errors.find(item[2]), std::string::npos) << result.errors;
    }
    // --json and --export together are refused.
    const ProgramResult both = RunAnalyze({"--json", "--export", "ir"});
    EXPECT_EQ(both.exitStatus, 2);
    EXPECT_NE(both.errors.find("exclude each other"), std::string::npos) << both.errors;
}

}  // namespace
