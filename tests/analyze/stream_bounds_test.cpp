// What the engine holds stays bounded and its counts do not wrap: a long
// unclaimed run comes out in pieces as it goes, and a held button's repeat
// count goes past 2^31.
#include <gtest/gtest.h>

#include <random>

#include "analyze/stream_analyzer.h"  // to start a repeat count near 2^31
#include "analyze_checks.h"
#include "ir_signal.h"

namespace {

constexpr size_t kPiece = kUnknownPieceBytes;

std::vector<uint8_t> RandomBytes(size_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

TEST(StreamBounds, ALongUnclaimedRunComesInFullPiecesThatContinueIt) {
    struct RunCase {
        const char* name;
        std::vector<uint8_t> run;
    };
    const std::vector<RunCase> cases = {
        {"zeros, three pieces and a bit", std::vector<uint8_t>(3 * kPiece + 10, 0)},
        {"zeros, exactly two pieces", std::vector<uint8_t>(2 * kPiece, 0)},
        {"a byte no protocol uses, one piece", std::vector<uint8_t>(kPiece, 250)},
    };
    for (const RunCase& c : cases) {
        // An NEC frame after the run: the run's last piece ends before it.
        IrSignal s;
        AddFrame(&s, 0, NecPeriods(NecData(0x00, 0x45)));
        std::vector<uint8_t> bytes = c.run;
        const std::vector<uint8_t> frame = SignalBytes(s);
        bytes.insert(bytes.end(), frame.begin(), frame.end());

        const std::vector<StreamEvent> events = AnalyzeWhole(bytes);
        ASSERT_EQ(FindUnsoundEvent(bytes, events), "") << c.name;
        const size_t pieces = (c.run.size() + kPiece - 1) / kPiece;
        ASSERT_EQ(events.size(), pieces + 1) << c.name << "\n" << DescribeEvents(events);
        for (size_t i = 0; i < pieces; ++i) {
            EXPECT_EQ(events[i].kind, StreamUnknownEvent) << c.name << " " << i;
            EXPECT_EQ(events[i].unknown.start, static_cast<int64_t>(i * kPiece)) << c.name;
            EXPECT_EQ(events[i].unknown.bytes.size(), std::min(kPiece, c.run.size() - i * kPiece)) << c.name;
            EXPECT_EQ(events[i].unknown.continued, i > 0) << c.name << " " << i;
        }
        EXPECT_EQ(events.back().kind, StreamFrameEvent) << c.name;
        EXPECT_EQ(events.back().frame.start, static_cast<int64_t>(c.run.size())) << c.name;
        EXPECT_EQ(DescribeEvents(AnalyzeInPieces(bytes, {1, 97, 5000})), DescribeEvents(events)) << c.name;
    }
}

// The pieces go out as the run goes on, not at its end: memory stays
// bounded while noise lasts.
TEST(StreamBounds, PiecesOfARunComeWhileItGoesOn) {
    const std::vector<uint8_t> noise = RandomBytes(20 * kPiece, 5);
    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    std::vector<StreamEvent> events;
    size_t heldMost = 0;
    for (size_t at = 0; at < noise.size(); at += 1000) {
        FeedStreamAnalyzer(analyzer, noise.data() + at, std::min<size_t>(1000, noise.size() - at), &events);
        heldMost = std::max(heldMost, analyzer->openUnknown.bytes.size() + analyzer->pending.size());
    }
    EXPECT_GE(events.size(), 15u);
    EXPECT_LE(heldMost, 2 * kPiece + 1000);
    FinishStreamAnalyzer(analyzer, &events);
    FreeStreamAnalyzer(analyzer);
    EXPECT_EQ(FindUnsoundEvent(noise, events), "");
}

// One long read: the search keeps the window of parses still open (a
// frame or two), not every byte of the read since the last settling.
TEST(StreamBounds, OneLongReadKeepsTheSearchWindowSmall) {
    IrSignal presses;
    for (int32_t press = 0; press < 300; ++press) {
        const double at = press * 110000.0;
        if (press % 3 == 0) {
            AddFrame(&presses, at, NecPeriods(NecData(0x00, static_cast<uint32_t>(press & 0xFF))));
        } else if (press % 3 == 1) {
            AddFrame(&presses, at, SonyPeriods(static_cast<uint32_t>(press & 0x7F), 12));
        } else {
            AddOffsets(&presses, at, Rc5Offsets(0x3000u | static_cast<uint32_t>(press & 0x3F)));
        }
    }
    struct ReadCase {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<ReadCase> cases = {
        {"NEC, Sony and RC5 presses", SignalBytes(presses)},
        {"random bytes", RandomBytes(20000, 9)},
    };
    // The slots a fresh analyzer starts with, twice over: room for a
    // frame that waits for its end.
    constexpr size_t kMostSlots = 128;
    for (const ReadCase& c : cases) {
        StreamAnalyzer* analyzer = CreateStreamAnalyzer();
        ASSERT_NE(analyzer, nullptr);
        std::vector<StreamEvent> events;
        FeedStreamAnalyzer(analyzer, c.bytes.data(), c.bytes.size(), &events);
        EXPECT_LE(analyzer->slots.size(), kMostSlots) << c.name << ", " << c.bytes.size() << " bytes";
        FinishStreamAnalyzer(analyzer, &events);
        FreeStreamAnalyzer(analyzer);
        EXPECT_EQ(FindUnsoundEvent(c.bytes, events), "") << c.name;
        EXPECT_EQ(DescribeEvents(events), DescribeEvents(AnalyzeInPieces(c.bytes, {1, 7, 300}))) << c.name;
    }
}

TEST(StreamBounds, TheRepeatCountGoesPast32Bits) {
    // A held NEC button: the frame, then repeat frames 108 ms apart.
    IrSignal s;
    AddFrame(&s, 0, NecPeriods(NecData(0x00, 0x45)));
    constexpr int32_t kRepeats = 8;
    for (int32_t r = 1; r <= kRepeats; ++r) {
        AddFrame(&s, r * 108000, NecRepeatPeriods());
    }
    AddFrame(&s, (kRepeats + 3) * 108000, NecPeriods(NecData(0x00, 0x46)));
    const std::vector<uint8_t> bytes = SignalBytes(s);

    // Fed until the frame is settled and taking repeats; its count then
    // starts just below 2^31, as if that many repeats had come (feeding
    // 2^31 of them would take minutes).
    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    ASSERT_NE(analyzer, nullptr);
    std::vector<StreamEvent> events;
    size_t at = 0;
    while (at < bytes.size() && !(analyzer->frameOpen && analyzer->openFrame.repeats > 0)) {
        FeedStreamAnalyzer(analyzer, bytes.data() + at, 1, &events);
        ++at;
    }
    ASSERT_TRUE(analyzer->frameOpen);
    const int64_t counted = analyzer->openFrame.repeats;
    constexpr int64_t kHeadStart = (int64_t{1} << 31) - 3;
    analyzer->openFrame.repeats += kHeadStart;
    FeedStreamAnalyzer(analyzer, bytes.data() + at, bytes.size() - at, &events);
    FinishStreamAnalyzer(analyzer, &events);
    FreeStreamAnalyzer(analyzer);

    const std::vector<DecodedFrame> frames = FramesOf(events);
    ASSERT_EQ(frames.size(), 2u) << DescribeEvents(events);
    EXPECT_LT(counted, kRepeats);
    EXPECT_EQ(frames[0].repeats, kHeadStart + kRepeats);
    EXPECT_GT(frames[0].repeats, int64_t{1} << 31);
    EXPECT_EQ(frames[1].repeats, 0);
}

}  // namespace
