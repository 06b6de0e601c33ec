// The conventions of remote files per protocol, checked through the
// engine: a block's frame, sent with its nominal marks and spaces and
// measured as the receiver measures (burst start to burst start, ticks of
// 64 us, modulo 256), decodes to a frame that is written as the same block.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ir/receiver.h"
#include "remote/pronto.h"
#include "remote/remote_codes.h"

namespace {

constexpr int64_t kPauseMicroseconds = 120000;

std::vector<DecodedFrame> DecodeDurations(const std::vector<uint32_t>& durations) {
    // A pause before, as in a capture, so that a frame without leader
    // starts after one.
    std::vector<uint8_t> bytes(1, static_cast<uint8_t>(kPauseMicroseconds / kTickMicroseconds));
    IntervalBytesOfDurations(durations, kPauseMicroseconds, &bytes);
    return DecodeIntervalBytes(bytes);
}

RemoteSignal Parsed(int32_t protocol, uint32_t address, uint32_t command) {
    RemoteSignal signal;
    signal.name = "button";
    signal.protocol = protocol;
    signal.address = address;
    signal.command = command;
    return signal;
}

std::string Describe(const RemoteSignal& signal) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %X/%X", RemoteProtocolName(signal.protocol), signal.address,
                  signal.command);
    return text;
}

// Sends the block's frame, decodes it, writes the frame as a block: the
// block that comes back (or "" where something failed on the way).
std::string RoundTrip(const RemoteSignal& signal) {
    DecodedFrame frame;
    std::vector<uint32_t> durations;
    uint32_t carrier = 0;
    if (!FrameOfSignal(signal, &frame) || !NominalDurationsOfFrame(frame, &durations, &carrier)) {
        return "no frame";
    }
    const std::vector<DecodedFrame> frames = DecodeDurations(durations);
    if (frames.size() != 1) return std::to_string(frames.size()) + " frames";
    RemoteSignal back;
    if (!ParsedSignalOfFrame(frames[0], &back)) return "no block";
    IrCode sent;
    IrCode got;
    if (!CodeOfSignal(signal, &sent) || !CodeOfFrame(frames[0], &got) || !IsSameCode(sent, got)) {
        return "other code";
    }
    return Describe(back);
}

struct RoundTripCase {
    RemoteSignal sent;
    RemoteSignal expected;
};

TEST(RemoteCodes, EveryParsedProtocolComesBackAsTheSameBlock) {
    const RoundTripCase cases[] = {
        {Parsed(RemoteNec, 0x04, 0x08), Parsed(RemoteNec, 0x04, 0x08)},
        {Parsed(RemoteNecExt, 0xF304, 0xF708), Parsed(RemoteNecExt, 0xF304, 0xF708)},
        {Parsed(RemoteNecExt, 0xBF41, 0x12ED), Parsed(RemoteNecExt, 0xBF41, 0x12ED)},
        // An NECext block whose bytes hold both complements is the NEC code.
        {Parsed(RemoteNecExt, 0xFB04, 0xF708), Parsed(RemoteNec, 0x04, 0x08)},
        // Pioneer is NEC at 40 kHz, which this receiver cannot see.
        {Parsed(RemotePioneer, 0xA5, 0x1C), Parsed(RemoteNec, 0xA5, 0x1C)},
        {Parsed(RemoteSamsung32, 0x07, 0x02), Parsed(RemoteSamsung32, 0x07, 0x02)},
        {Parsed(RemoteRc5, 0x14, 0x35), Parsed(RemoteRc5, 0x14, 0x35)},
        {Parsed(RemoteRc5, 0x00, 0x00), Parsed(RemoteRc5, 0x00, 0x00)},
        {Parsed(RemoteRc5x, 0x1F, 0x02), Parsed(RemoteRc5x, 0x1F, 0x02)},
        {Parsed(RemoteRc6, 0x00, 0x0C), Parsed(RemoteRc6, 0x00, 0x0C)},
        {Parsed(RemoteRc6, 0xFF, 0xA5), Parsed(RemoteRc6, 0xFF, 0xA5)},
        {Parsed(RemoteSirc, 0x01, 0x15), Parsed(RemoteSirc, 0x01, 0x15)},
        {Parsed(RemoteSirc15, 0x1A, 0x7F), Parsed(RemoteSirc15, 0x1A, 0x7F)},
        {Parsed(RemoteSirc20, 0x0B3A, 0x33), Parsed(RemoteSirc20, 0x0B3A, 0x33)},
        // Sony's last bit is the address's top bit: never measured, written 0.
        {Parsed(RemoteSirc, 0x11, 0x15), Parsed(RemoteSirc, 0x01, 0x15)},
        {Parsed(RemoteSirc20, 0x1B3A, 0x33), Parsed(RemoteSirc20, 0x0B3A, 0x33)},
        {Parsed(RemoteKaseikyo, 0x00200280, 0x3D), Parsed(RemoteKaseikyo, 0x00200280, 0x3D)},
        {Parsed(RemoteNec42, 0x1A2B, 0x5C), Parsed(RemoteNec42, 0x1A2B, 0x5C)},
        {Parsed(RemoteRca, 0x0F, 0x35), Parsed(RemoteRca, 0x0F, 0x35)},
        {Parsed(RemoteKaseikyo, 0x03325401, 0x2A1), Parsed(RemoteKaseikyo, 0x03325401, 0x2A1)},
    };
    for (const RoundTripCase& item : cases) {
        EXPECT_EQ(RoundTrip(item.sent), Describe(item.expected)) << Describe(item.sent);
    }
}

// What the receiver cannot tell apart counts as the same button.
TEST(RemoteCodes, EqualCodesIgnoreWhatTheReceiverCannotMeasure) {
    struct CodePair {
        RemoteSignal first;
        RemoteSignal second;
        bool same;
    };
    const CodePair pairs[] = {
        {Parsed(RemoteNec, 0x04, 0x08), Parsed(RemoteNecExt, 0xFB04, 0xF708), true},
        {Parsed(RemoteSirc, 0x01, 0x15), Parsed(RemoteSirc, 0x11, 0x15), true},
        {Parsed(RemoteSirc15, 0x01, 0x15), Parsed(RemoteSirc15, 0x81, 0x15), true},
        {Parsed(RemoteRc5x, 0x01, 0x15), Parsed(RemoteRc5x, 0x01, 0x15), true},
        {Parsed(RemoteRc5, 0x01, 0x15), Parsed(RemoteRc5x, 0x01, 0x15), false},
        {Parsed(RemoteSirc, 0x01, 0x15), Parsed(RemoteSirc15, 0x01, 0x15), false},
        {Parsed(RemoteNec, 0x04, 0x08), Parsed(RemoteSamsung32, 0x04, 0x08), false},
    };
    for (const CodePair& pair : pairs) {
        IrCode first;
        IrCode second;
        ASSERT_TRUE(CodeOfSignal(pair.first, &first));
        ASSERT_TRUE(CodeOfSignal(pair.second, &second));
        EXPECT_EQ(IsSameCode(first, second), pair.same)
            << Describe(pair.first) << " / " << Describe(pair.second);
    }
}

// The protocols without a parsed form go as raw blocks of nominal marks
// and spaces; decoded again they give the same frame, and the raw block's
// own code is that frame's.
TEST(RemoteCodes, RawBlocksOfFramesDecodeToTheSameFrame) {
    struct FrameCase {
        int32_t protocol;
        int32_t bits;
        uint64_t data;
    };
    const FrameCase cases[] = {
        {ProtocolJvc, 16, 0xC503},
        {ProtocolLg, 28, 0x88000FF},
        {ProtocolSharp, 15, 0x2000 | (0x3C << 5) | 0x11},
        {ProtocolDenon, 15, 0x0B42},
        {ProtocolNec, 32, 0xE51A00FF},
    };
    for (const FrameCase& item : cases) {
        DecodedFrame frame;
        frame.protocol = item.protocol;
        frame.bits = item.bits;
        frame.data = item.data;
        RemoteSignal raw;
        raw.type = RemoteRawSignal;
        ASSERT_TRUE(NominalDurationsOfFrame(frame, &raw.data, &raw.frequency)) << ProtocolName(item.protocol);
        EXPECT_EQ(raw.data.size() % 2, 1u) << "raw data ends on a mark";
        const std::vector<DecodedFrame> frames = DecodeDurations(raw.data);
        ASSERT_EQ(frames.size(), 1u) << ProtocolName(item.protocol);
        EXPECT_EQ(frames[0].protocol, item.protocol);
        EXPECT_EQ(frames[0].data, item.data) << ProtocolName(item.protocol);
        IrCode fromRaw;
        IrCode fromFrame;
        ASSERT_TRUE(CodeOfSignal(raw, &fromRaw)) << ProtocolName(item.protocol);
        ASSERT_TRUE(CodeOfFrame(frame, &fromFrame));
        EXPECT_TRUE(IsSameCode(fromRaw, fromFrame)) << ProtocolName(item.protocol);
    }
}

// A long message's block is told by its bits, not its timing: an air
// conditioner's message with other marks and spaces (as another capture
// of the same button has them) is the same code; one bit changed is not.
TEST(RemoteCodes, RawMessagesAreTheSameCodeWhenTheirBitsAre) {
    const std::string bits = "1100001101000111111001100010011000100000000000000010000000000000";
    const auto raw = [&bits](uint32_t mark, uint32_t zeroSpace, uint32_t oneSpace, size_t flipped) {
        RemoteSignal signal;
        signal.type = RemoteRawSignal;
        signal.data = {9000, 4500};
        for (size_t index = 0; index < bits.size(); index++) {
            const bool one = (bits[index] == '1') != (index == flipped);
            signal.data.push_back(mark);
            signal.data.push_back(one ? oneSpace : zeroSpace);
        }
        signal.data.push_back(mark);
        return signal;
    };
    const size_t none = bits.size();
    IrCode nominal;
    ASSERT_TRUE(CodeOfSignal(raw(560, 560, 1690, none), &nominal));
    EXPECT_EQ(nominal.protocol, kMessageCode);
    EXPECT_EQ(nominal.messageBits, bits);
    IrCode stretched;  // every interval 3 to 4 ticks longer
    ASSERT_TRUE(CodeOfSignal(raw(700, 640, 1790, none), &stretched));
    EXPECT_TRUE(IsSameCode(nominal, stretched)) << stretched.messageBits;
    IrCode flipped;
    ASSERT_TRUE(CodeOfSignal(raw(560, 560, 1690, 20), &flipped));
    EXPECT_FALSE(IsSameCode(nominal, flipped)) << flipped.messageBits;
}

std::vector<uint32_t> Intervals(const std::vector<uint32_t>& durations) {
    std::vector<uint32_t> intervals;
    for (size_t index = 0; index + 1 < durations.size(); index += 2) {
        intervals.push_back(durations[index] + durations[index + 1]);
    }
    return intervals;
}

TEST(RemoteCodes, ProntoCodesReadBackWithinOneTick) {
    const RemoteSignal signals[] = {Parsed(RemoteNec, 0x04, 0x08), Parsed(RemoteRc5, 0x14, 0x35),
                                    Parsed(RemoteRc6, 0x00, 0x0C), Parsed(RemoteSirc20, 0x0B3A, 0x33),
                                    Parsed(RemoteKaseikyo, 0x00200280, 0x3D)};
    for (const RemoteSignal& signal : signals) {
        DecodedFrame frame;
        std::vector<uint32_t> durations;
        uint32_t carrier = 0;
        ASSERT_TRUE(FrameOfSignal(signal, &frame));
        ASSERT_TRUE(NominalDurationsOfFrame(frame, &durations, &carrier));
        const std::string pronto = FormatPronto(durations, carrier, 100000);
        std::vector<uint32_t> back;
        uint32_t backCarrier = 0;
        std::string problem;
        ASSERT_EQ(ParseProntoText(pronto, &back, &backCarrier, &problem), 0) << problem;
        EXPECT_NEAR(backCarrier, carrier, carrier / 100) << pronto;
        ASSERT_EQ(back.size(), durations.size() + 1) << pronto;
        const std::vector<uint32_t> sent = Intervals(durations);
        const std::vector<uint32_t> got = Intervals(back);
        for (size_t index = 0; index < sent.size(); index++) {
            EXPECT_NEAR(got[index], sent[index], kTickMicroseconds) << Describe(signal) << " #" << index;
        }
        ASSERT_EQ(DecodeDurations(back).size(), 1u) << Describe(signal);
    }
}

TEST(RemoteCodes, ProntoReadsOnceOrRepeatSequenceAndRefusesBadCodes) {
    std::vector<uint32_t> durations;
    uint32_t carrier = 0;
    std::string problem;
    // 0x6D: 109 x 0.241246 us = 26.3 us, 38 kHz.
    ASSERT_EQ(ParseProntoText("0000,006D,0000,0001,0157,00AC", &durations, &carrier, &problem), 0)
        << problem;
    EXPECT_EQ(carrier, 38029u);
    ASSERT_EQ(durations.size(), 2u);
    EXPECT_NEAR(durations[0], 9000, 26);
    EXPECT_NEAR(durations[1], 4500, 26);
    const char* const bad[] = {"", "0000 006D 0001", "0000 006D 0002 0000 0157 00AC",
                               "0100 006D 0001 0000 0157 00AC", "0000 0000 0001 0000 0157 00AC",
                               "0000 006D 0001 0000 0157 XYZ", "0000 006D 0001 0000 0157 10000",
                               "0000 006D 0000 0000"};
    for (const char* text : bad) {
        EXPECT_EQ(ParseProntoText(text, &durations, &carrier, &problem), -1) << text;
    }
}

// Every parsed block of a file comes back as the block it came from (the
// field's bits that the protocol has and the receiver measures).
void CheckFileRoundTrip(const std::string& path, int64_t* blocks, int64_t* equal,
                        std::vector<std::string>* failures) {
    std::vector<RemoteSignal> signals;
    std::vector<RemoteNote> warnings;
    RemoteNote error;
    if (ReadRemoteFile(path, nullptr, &signals, &warnings, &error) != 0) {
        failures->push_back(FormatRemoteNote(path, error));
        return;
    }
    for (const RemoteSignal& signal : signals) {
        if (signal.type != RemoteParsedSignal) continue;
        ++*blocks;
        RemoteSignal expected = signal;
        DecodedFrame frame;
        if (FrameOfSignal(signal, &frame)) {
            RemoteSignal canonical;
            if (frame.protocol == ProtocolSony) frame.data &= ~(1ull << (frame.bits - 1));
            if (ParsedSignalOfFrame(frame, &canonical)) expected = canonical;
        }
        const std::string got = RoundTrip(signal);
        if (got == Describe(expected)) {
            ++*equal;
        } else {
            failures->push_back(path + ":" + std::to_string(signal.line) + ": " + Describe(signal) +
                                " came back as " + got);
        }
    }
}

TEST(RemoteCodes, DatabaseFilesRoundTrip) {
    const char* const names[] = {"Sony_CMT-SBT20B.ir", "Philips_mcm2000.ir",
                                 "Panasonic_N2QAYB001009.ir", "LG_DVX7900.ir"};
    int64_t blocks = 0;
    int64_t equal = 0;
    std::vector<std::string> failures;
    for (const char* name : names) {
        CheckFileRoundTrip(std::string(IRTICK_REMOTE_FILES) + "/" + name, &blocks, &equal, &failures);
    }
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    EXPECT_EQ(equal, blocks);
    EXPECT_GT(blocks, 150);
}

}  // namespace
