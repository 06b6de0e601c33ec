/*
 * Runs one table case end to end: the builder fills a signal carrying the case's jitter, the
 * signal becomes bytes, and the whole byte stream is analyzed once. The decoded frames are
 * compared field by field with the expected ones and the runs no protocol claims are counted. The
 * events are then checked for soundness, and a second pass in one-byte pieces must describe the
 * same events.
 */
#include "protocol_cases.h"

#include <gtest/gtest.h>

#include "analyze_checks.h"

void ExpectFrames(const std::vector<DecodedFrame>& frames, const std::vector<ExpectedFrame>& expected,
                  double largestErrorPercent) {
    ASSERT_EQ(frames.size(), expected.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        const DecodedFrame& got = frames[i];
        const ExpectedFrame& want = expected[i];
        EXPECT_STREQ(ProtocolName(got.protocol), ProtocolName(want.protocol)) << i;
        EXPECT_EQ(got.start, want.start) << i;
        EXPECT_EQ(got.bits, want.bits) << i;
        EXPECT_EQ(got.data, want.data) << i;
        EXPECT_EQ(got.address, want.address) << i;
        EXPECT_EQ(got.command, want.command) << i;
        EXPECT_EQ(got.repeats, want.repeats) << i;
        EXPECT_EQ(got.toggle, want.toggle) << i;
        EXPECT_LE(got.errorPercent, largestErrorPercent) << i;
    }
}

void CheckProtocolCase(const ProtocolCase& c) {
    SCOPED_TRACE(c.name);
    IrSignal signal;
    signal.jitter = c.jitter;
    c.build(&signal);
    const std::vector<uint8_t> bytes = SignalBytes(signal);
    const std::vector<StreamEvent> events = AnalyzeWhole(bytes);
    const std::vector<DecodedFrame> frames = FramesOf(events);
    SCOPED_TRACE(DescribeEvents(events));
    // Rounding to ticks adds at most half a tick to the jitter.
    ExpectFrames(frames, c.expected, c.jitter * 100 + 6.0);
    // Runs that no protocol claims: unknown, or read as a long message.
    int32_t unknownRuns = 0;
    for (const StreamEvent& event : events) {
        // A long message counts as unclaimed too, so a train read as one still adds a run.
        unknownRuns += event.kind == StreamUnknownEvent || event.kind == StreamMessageEvent ? 1 : 0;
    }
    EXPECT_EQ(unknownRuns, c.unknownRuns);
    EXPECT_EQ(FindUnsoundEvent(bytes, events), "");
    EXPECT_EQ(DescribeEvents(AnalyzeInPieces(bytes, {1})), DescribeEvents(events));
}
