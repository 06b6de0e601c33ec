// irtick-sim's ir: and pronto: items, without a device: the bytes they
// send, decoded by the engine, give every button of the file as the block
// it came from; raw blocks give their intervals within a tick.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "remote/pronto.h"
#include "remote/remote_codes.h"
#include "sim_script_helpers.h"

namespace {

const std::string kFiles = IRTICK_REMOTE_FILES;

std::vector<uint8_t> BytesOf(const std::vector<std::string>& arguments) {
    std::vector<uint8_t> bytes;
    for (const SendEvent& event : EventsOf(arguments)) bytes.push_back(event.value);
    return bytes;
}


std::vector<RemoteSignal> ReadSignals(const std::string& path) {
    std::vector<RemoteSignal> signals;
    std::vector<RemoteNote> warnings;
    RemoteNote error;
    EXPECT_EQ(ReadRemoteFile(path, nullptr, &signals, &warnings, &error), 0)
        << FormatRemoteNote(path, error);
    return signals;
}

// The block that a decoded frame is written as is the block it was sent
// from: the same protocol (NEC for Pioneer, and for an NECext block whose
// bytes hold both complements), address and command (Sony's last bit 0).
bool IsWrittenAs(const RemoteSignal& sent, const RemoteSignal& written) {
    DecodedFrame frame;
    RemoteSignal expected = sent;
    if (FrameOfSignal(sent, &frame)) {
        if (frame.protocol == ProtocolSony) frame.data &= ~(1ull << (frame.bits - 1));
        ParsedSignalOfFrame(frame, &expected);
    }
    return expected.protocol == written.protocol && expected.address == written.address &&
           expected.command == written.command;
}

// Every parsed button of the file, played in order, is decoded as the
// same code and written as the same block (Sony's three frames per press
// as one press).  The parsed
// blocks are written to a file of their own first: how the engine reads a
// real recording's raw block next to them is not this test's concern.
void CheckFilePlaysAsItsButtons(const std::string& path, int64_t* buttons, int64_t* equal) {
    std::vector<RemoteSignal> signals;
    for (const RemoteSignal& signal : ReadSignals(path)) {
        if (signal.type == RemoteParsedSignal) signals.push_back(signal);
    }
    if (signals.empty()) return;
    const std::string parsedPath = ::testing::TempDir() + "/parsed_buttons.ir";
    FILE* file = std::fopen(parsedPath.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs(FormatRemoteFile(signals).c_str(), file);
    std::fclose(file);
    const std::vector<DecodedFrame> frames = DecodeIntervalBytes(BytesOf({"ir:" + parsedPath}));
    size_t next = 0;
    for (const RemoteSignal& signal : signals) {
        IrCode expected;
        ASSERT_TRUE(CodeOfSignal(signal, &expected)) << path << ":" << signal.line;
        ++*buttons;
        IrCode got;
        RemoteSignal written;
        if (next < frames.size() && CodeOfFrame(frames[next], &got) && IsSameCode(expected, got) &&
            ParsedSignalOfFrame(frames[next], &written) && IsWrittenAs(signal, written)) {
            ++*equal;
        } else {
            ADD_FAILURE() << path << ":" << signal.line << ": " << signal.name << " came as "
                          << (next < frames.size() ? DescribeFrameCode(frames[next]) : "nothing");
        }
        // A held Sony button's further frames.
        while (++next < frames.size() && CodeOfFrame(frames[next], &got) &&
               IsSameCode(expected, got) && frames[next].protocol == ProtocolSony) {
        }
    }
    EXPECT_EQ(next, frames.size()) << path << ": frames beyond the buttons";
}

TEST(SimRemote, ParsedButtonsOfDatabaseFilesComeBackAsTheirBlocks) {
    int64_t buttons = 0;
    int64_t equal = 0;
    for (const char* name : {"Sony_CMT-SBT20B.ir", "Philips_mcm2000.ir", "Panasonic_N2QAYB001009.ir",
                             "LG_DVX7900.ir"}) {
        CheckFilePlaysAsItsButtons(kFiles + "/" + name, &buttons, &equal);
    }
    EXPECT_EQ(equal, buttons);
    EXPECT_GT(buttons, 150);
}

void ListFiles(const std::string& folder, std::vector<std::string>* paths) {
    const std::string command = "find '" + folder + "' -name '*.ir' 2>/dev/null";
    FILE* list = popen(command.c_str(), "r");
    if (list == nullptr) return;
    char line[4096];
    while (std::fgets(line, sizeof line, list) != nullptr) {
        std::string path = line;
        if (!path.empty() && path.back() == '\n') path.pop_back();
        paths->push_back(path);
    }
    pclose(list);
}

// The corpus beside the clone (or at $IRTICK_CORPUS_DIR), where there is
// one: every parsed button of its files.
TEST(SimRemote, ParsedButtonsOfTheCorpusComeBackAsTheirBlocks) {
    const char* given = std::getenv("IRTICK_CORPUS_DIR");
    const std::string folder = std::string(given != nullptr ? given : IRTICK_CORPUS_DIR) + "/ir";
    std::vector<std::string> paths;
    ListFiles(folder, &paths);
    if (paths.empty()) GTEST_SKIP() << "no corpus at " << folder;
    int64_t buttons = 0;
    int64_t equal = 0;
    for (const std::string& path : paths) CheckFilePlaysAsItsButtons(path, &buttons, &equal);
    std::printf("corpus: %zu files, %lld parsed buttons played, %lld decoded and written as the same block\n",
                paths.size(), static_cast<long long>(buttons), static_cast<long long>(equal));
    EXPECT_EQ(equal, buttons);
}

// A raw block is sent as its intervals, mark plus the space after it: each
// byte within one tick of the interval, modulo 256.
TEST(SimRemote, RawButtonsSendTheirIntervals) {
    const std::string path = kFiles + "/electra_smart.ir";
    const std::vector<RemoteSignal> signals = ReadSignals(path);
    ASSERT_FALSE(signals.empty());
    const RemoteSignal& raw = signals[0];
    ASSERT_EQ(raw.type, RemoteRawSignal);
    const std::vector<uint8_t> bytes = BytesOf({"ir:" + path + ":" + raw.name});
    ASSERT_EQ(bytes.size(), raw.data.size() / 2) << "one byte per mark that a burst follows";
    int64_t worst = 0;
    for (size_t index = 0; index < bytes.size(); index++) {
        const int64_t ticks = (raw.data[2 * index] + raw.data[2 * index + 1]) / kTickMicroseconds;
        const int64_t apart = (static_cast<int64_t>(bytes[index]) - ticks) & kCounterMask;
        const int64_t off = apart > kCounterSpan / 2 ? kCounterSpan - apart : apart;
        if (off > worst) worst = off;
    }
    EXPECT_LE(worst, 1);
}

TEST(SimRemote, OneButtonByNameAndProntoCodes) {
    const std::string path = kFiles + "/Philips_mcm2000.ir";
    const std::vector<RemoteSignal> signals = ReadSignals(path);
    ASSERT_GT(signals.size(), 3u);
    const RemoteSignal& third = signals[2];
    const std::vector<DecodedFrame> frames = DecodeIntervalBytes(BytesOf({"ir:" + path + ":" + third.name}));
    ASSERT_EQ(frames.size(), 1u);
    IrCode expected;
    IrCode got;
    ASSERT_TRUE(CodeOfSignal(third, &expected));
    ASSERT_TRUE(CodeOfFrame(frames[0], &got));
    EXPECT_TRUE(IsSameCode(expected, got)) << DescribeFrameCode(frames[0]);

    // NEC 04/08 as a learned Pronto code, its words parted by commas.
    DecodedFrame nec;
    RemoteSignal signal;
    signal.protocol = RemoteNec;
    signal.address = 0x04;
    signal.command = 0x08;
    std::vector<uint32_t> durations;
    uint32_t carrier = 0;
    ASSERT_TRUE(FrameOfSignal(signal, &nec));
    ASSERT_TRUE(NominalDurationsOfFrame(nec, &durations, &carrier));
    std::string pronto = FormatPronto(durations, carrier, 40000);
    for (char& character : pronto) {
        if (character == ' ') character = ',';
    }
    const std::vector<DecodedFrame> played = DecodeIntervalBytes(BytesOf({"pronto:" + pronto}));
    ASSERT_EQ(played.size(), 1u) << pronto;
    EXPECT_EQ(played[0].data, nec.data);
}

TEST(SimRemote, BadRemoteItemsNameTheFileLineAndField) {
    const std::string directory = ::testing::TempDir();
    const std::string bad = directory + "/bad_remote.ir";
    FILE* file = std::fopen(bad.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("Filetype: IR signals file\nVersion: 1\n#\nname: A\ntype: parsed\nprotocol: NEC\n"
               "address: 04 00 00 00\ncommand: 0X 00 00 00\n",
               file);
    std::fclose(file);
    struct BadItem {
        std::string item;
        std::string words;
    };
    const BadItem cases[] = {
        {"ir:" + bad, bad + ":8: command: bad hex byte '0X'"},
        {"ir:" + kFiles + "/Philips_mcm2000.ir:NoSuchButton", "no button named 'NoSuchButton'"},
        {"ir:" + directory + "/missing.ir", "missing.ir"},
        {"ir:", "expected ir:FILE"},
        {"pronto:0000 006D 0005 0000 0157", "pair counts"},
    };
    for (const BadItem& item : cases) {
        const Parsed parsed = Parse({item.item});
        EXPECT_EQ(parsed.result, SimParseBad) << item.item;
        EXPECT_NE(parsed.message.find(item.words), std::string::npos) << parsed.message;
    }
}

}  // namespace
