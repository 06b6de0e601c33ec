// The long-message reader on its own: real air-conditioner signals, and
// hand-made trains for glitches, third periods, grouping and bounds.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "message_corpus_cases.h"
#include "analyze/message_reader.h"

namespace {

// Everything the reader gives for the values, fed `step` values at a time.
std::vector<MessageEvent> ReadAll(const std::vector<uint8_t>& values, size_t step = 0, int64_t start = 0) {
    MessageReader reader;
    std::vector<MessageEvent> events;
    if (step == 0) step = values.size() == 0 ? 1 : values.size();
    for (size_t index = 0; index < values.size(); index += step) {
        FeedMessageReader(&reader, start + static_cast<int64_t>(index), values.data() + index,
                          std::min(step, values.size() - index), &events);
    }
    FinishMessageReader(&reader, &events);
    return events;
}

std::vector<LongMessage> MessagesOf(const std::vector<MessageEvent>& events) {
    std::vector<LongMessage> messages;
    for (const MessageEvent& event : events) {
        if (event.kind == MessageFoundEvent) messages.push_back(event.message);
    }
    return messages;
}

std::vector<MessageSection> SectionsOf(const std::vector<MessageEvent>& events) {
    std::vector<MessageSection> sections;
    for (const LongMessage& message : MessagesOf(events)) {
        sections.insert(sections.end(), message.sections.begin(), message.sections.end());
    }
    return sections;
}

// Every value lies in exactly one event, in stream order.
void ExpectCovered(const std::vector<MessageEvent>& events, int64_t start, int64_t end) {
    int64_t at = start;
    for (const MessageEvent& event : events) {
        if (event.kind == MessageFoundEvent) {
            EXPECT_EQ(event.message.start, at);
            at = event.message.end;
        } else {
            EXPECT_EQ(event.start, at);
            at += static_cast<int64_t>(event.values.size());
        }
    }
    EXPECT_EQ(at, end);
}

// A pulse-distance train: an optional leader, then 0 and 1 periods.
void AppendSection(std::vector<uint8_t>* values, int leader, const std::string& bits, int zero = 17,
                   int one = 35) {
    if (leader > 0) values->push_back(static_cast<uint8_t>(leader));
    for (char bit : bits) values->push_back(static_cast<uint8_t>(bit == '1' ? one : zero));
}

const char kBitsA[] = "1100101001110001";
const char kBitsB[] = "0011010111001010";
constexpr int kLeader = 80;  // 5.1 ms
constexpr int kGap = 90;     // a wrapped pause

TEST(MessageReader, RealAirConditionerSignalsGiveTheSectionsOfTheirTimings) {
    for (size_t index = 0; index < kCorpusMessageCaseCount; ++index) {
        const CorpusMessageCase& signal = kCorpusMessageCases[index];
        SCOPED_TRACE(std::string(signal.file) + " " + signal.button);
        const std::vector<uint8_t> bytes = BytesFromHex(signal.bytesHex);
        const std::vector<MessageEvent> events = ReadAll(bytes);
        const std::vector<MessageSection> sections = SectionsOf(events);
        ASSERT_EQ(sections.size(), static_cast<size_t>(signal.sectionCount));
        for (size_t section = 0; section < sections.size(); ++section) {
            EXPECT_EQ(sections[section].bits, signal.sectionBits[section]) << "section " << section;
            EXPECT_EQ(sections[section].start, signal.sectionStarts[section]) << "section " << section;
        }
        ExpectCovered(events, 0, static_cast<int64_t>(bytes.size()));
        // However the values arrive.
        const std::vector<MessageSection> byOne = SectionsOf(ReadAll(bytes, 1));
        ASSERT_EQ(byOne.size(), sections.size());
        for (size_t section = 0; section < sections.size(); ++section) {
            EXPECT_EQ(byOne[section].bits, sections[section].bits);
        }
    }
}

TEST(MessageReader, BytesInBothBitOrders) {
    struct Case {
        const char* bits;
        const char* lsb;
        const char* msb;
    };
    // The first two: a Chigo and a Gree air conditioner as the independent
    // decode wrote them (a last byte of 3 bits holds them as a number).
    const Case cases[] = {
        {"111111110000000011111111000000001011111101000000101001110101100000111011110001000101010010101011",
         "FF 00 FF 00 FD 02 E5 1A DC 23 2A D5", "FF 00 FF 00 BF 40 A7 58 3B C4 54 AB"},
        {"11010010111000000000000000001010010", "4B 07 00 50 02", "D2 E0 00 0A 02"},
        {"1", "01", "01"},
        {"10000000" "1", "01 01", "80 01"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatSectionBytes(c.bits, true), c.lsb) << c.bits;
        EXPECT_EQ(FormatSectionBytes(c.bits, false), c.msb) << c.bits;
    }
}

TEST(MessageReader, AGlitchThatSplitsABitIsMergedBack) {
    std::vector<uint8_t> clean;
    AppendSection(&clean, kLeader, kBitsA);
    clean.push_back(kGap);
    // Bit 1 (a 1, 35 ticks) split by a spurious burst near its end; bit 5
    // (a 0) split near its start: each pair sums to the bit.
    std::vector<uint8_t> split(clean.begin(), clean.begin() + 2);
    split.push_back(31);
    split.push_back(4);
    split.insert(split.end(), clean.begin() + 3, clean.begin() + 6);
    split.push_back(3);
    split.push_back(14);
    split.insert(split.end(), clean.begin() + 7, clean.end());
    const std::vector<MessageSection> sections = SectionsOf(ReadAll(split));
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].bits, kBitsA);
    EXPECT_EQ(sections[0].leaderMicroseconds, kLeader * 64);
    EXPECT_EQ(sections[0].end, static_cast<int64_t>(split.size()) - 1);
}

TEST(MessageReader, PeriodsAreMeasuredPerRunAndASinglePeriodTakesAnotherRunsPeriods) {
    // A fast timing (0.45 / 1.2 ms) and an all-zero section after a long
    // gap: the zeros take the first section's periods.
    std::vector<uint8_t> values;
    AppendSection(&values, 55, kBitsB, 7, 19);
    values.push_back(200);
    AppendSection(&values, 55, "0000000000", 7, 19);
    values.push_back(kGap);
    const std::vector<MessageSection> sections = SectionsOf(ReadAll(values));
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].bits, kBitsB);
    EXPECT_EQ(sections[0].zeroMicroseconds, 7 * 64);
    EXPECT_EQ(sections[0].oneMicroseconds, 19 * 64);
    EXPECT_EQ(sections[1].bits, "0000000000");
    // Alone, a run of one period is no message.
    std::vector<uint8_t> zeros;
    AppendSection(&zeros, 55, "0000000000000000", 7, 19);
    EXPECT_TRUE(MessagesOf(ReadAll(zeros)).empty());
}

TEST(MessageReader, TrainsThatAreNotTwoLevelGiveNoMessage) {
    struct Case {
        const char* name;
        std::vector<uint8_t> values;
        size_t messages;
    };
    const Case cases[] = {
        // Bi-phase, half bit 14 ticks: intervals of 2, 3 and 4 half bits.
        {"bi-phase", {28, 28, 42, 56, 28, 28, 42, 28, 28, 56, 42, 28, 28, 28, 42, 28, 56, 28, 28, 100}, 0},
        // Four periods, none of them leaders.
        {"four periods", {15, 44, 32, 23, 44, 15, 44, 15, 32, 15, 15, 15, 15, 15, 23, 15, 15, 44, 15, 23, 23, 15,
                          15, 32, 15, 15, 15, 15, 15, 15, 44, 44, 15, 44, 23, 44, 15, 15, 23, 32, 100}, 0},
        // Seven bits are too few for a section; eight are enough.
        {"7 bits", {80, 17, 35, 17, 17, 35, 35, 17, 100}, 0},
        {"8 bits", {80, 17, 35, 17, 17, 35, 35, 17, 35, 100}, 1},
        // Pulse width at 1.5 with a leader of twice the 0: two-level.
        {"pulse width", {46, 23, 23, 23, 23, 34, 34, 23, 23, 34, 23, 23, 23, 23, 23, 23, 23, 34, 23, 34, 23, 100},
         1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MessagesOf(ReadAll(c.values)).size(), c.messages) << c.name;
    }
}

TEST(MessageReader, SectionsGroupIntoMessagesByShapeInACaptureAndBySilenceLive) {
    // Two presses of a remote that sends two sections of one shape.
    std::vector<uint8_t> press;
    AppendSection(&press, kLeader, kBitsA);
    press.push_back(kGap);  // the gap between the sections
    AppendSection(&press, kLeader, kBitsB);
    press.push_back(kGap);  // the pause after the press
    std::vector<uint8_t> twice = press;
    twice.insert(twice.end(), press.begin(), press.end());

    // A capture cannot tell the gap from the pause: each section is a message.
    const std::vector<MessageEvent> captured = ReadAll(twice);
    EXPECT_EQ(MessagesOf(captured).size(), 4u);
    ExpectCovered(captured, 0, static_cast<int64_t>(twice.size()));

    // Live, silence after each press tells: one message of two sections each.
    MessageReader reader;
    std::vector<MessageEvent> events;
    for (int32_t pressIndex = 0; pressIndex < 2; ++pressIndex) {
        FeedMessageReader(&reader, pressIndex * static_cast<int64_t>(press.size()), press.data(), press.size(),
                          &events);
        MarkMessageSilence(&reader, &events);
    }
    FinishMessageReader(&reader, &events);
    const std::vector<LongMessage> live = MessagesOf(events);
    ASSERT_EQ(live.size(), 2u);
    for (const LongMessage& message : live) {
        ASSERT_EQ(message.sections.size(), 2u);
        EXPECT_EQ(message.sections[0].bits, kBitsA);
        EXPECT_EQ(message.sections[1].bits, kBitsB);
        ASSERT_EQ(message.gapTicks.size(), 1u);
        EXPECT_EQ(message.gapTicks[0], std::vector<uint8_t>{kGap});
    }

    // Sections of different shapes in a capture stay one message until the
    // first shape comes again.
    std::vector<uint8_t> mixed;
    AppendSection(&mixed, kLeader, kBitsA);
    mixed.push_back(kGap);
    AppendSection(&mixed, kLeader, std::string(kBitsB) + "0110");
    mixed.push_back(kGap);
    AppendSection(&mixed, kLeader, kBitsA);
    const std::vector<LongMessage> grouped = MessagesOf(ReadAll(mixed));
    ASSERT_EQ(grouped.size(), 2u);
    EXPECT_EQ(grouped[0].sections.size(), 2u);
    EXPECT_EQ(grouped[1].sections.size(), 1u);
}

TEST(MessageReader, AFrameBetweenRunsEndsTheMessage) {
    std::vector<uint8_t> section;
    AppendSection(&section, kLeader, kBitsA);
    section.push_back(kGap);
    MessageReader reader;
    std::vector<MessageEvent> events;
    FeedMessageReader(&reader, 0, section.data(), section.size(), &events);
    BreakMessageRun(&reader, &events);
    FeedMessageReader(&reader, 100, section.data(), section.size(), &events);
    // A start that does not continue the run is a break as well.
    FeedMessageReader(&reader, 200, section.data(), section.size(), &events);
    FinishMessageReader(&reader, &events);
    const std::vector<LongMessage> messages = MessagesOf(events);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[1].start, 100);
    EXPECT_EQ(messages[2].start, 200);
    EXPECT_EQ(messages[2].end, 200 + static_cast<int64_t>(section.size()));
}

TEST(MessageReader, MemoryStaysBoundedAndEveryValueIsReportedOnce) {
    // Kinds of endless input: noise, one endless section, and sections
    // without end of the same shape.
    std::mt19937 random(15);
    std::vector<std::vector<uint8_t>> inputs(3);
    for (int32_t index = 0; index < 300000; ++index) {
        inputs[0].push_back(static_cast<uint8_t>(random()));
        inputs[1].push_back(random() % 2 ? 17 : 35);
    }
    while (inputs[2].size() < 300000) {
        AppendSection(&inputs[2], kLeader, kBitsA);
        inputs[2].push_back(kGap);
    }
    for (const std::vector<uint8_t>& input : inputs) {
        MessageReader reader;
        std::vector<MessageEvent> events;
        size_t mostHeld = 0;
        for (size_t index = 0; index < input.size(); index += 100) {
            FeedMessageReader(&reader, static_cast<int64_t>(index), input.data() + index,
                              std::min<size_t>(100, input.size() - index), &events);
            mostHeld = std::max({mostHeld, reader.values.size(), reader.unreported.size()});
            EXPECT_LE(reader.held.size(), 64u);
        }
        FinishMessageReader(&reader, &events);
        EXPECT_LE(mostHeld, 6 * 4096u);
        ExpectCovered(events, 0, static_cast<int64_t>(input.size()));
    }
}

}  // namespace

namespace {

// The engine hands its unclaimed runs to the reader: messages come as
// events of their own, grouped by shape in a capture and by silence live.
std::vector<LongMessage> EngineMessages(const std::vector<std::vector<uint8_t>>& reads, bool silenceBetween) {
    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    std::vector<StreamEvent> events;
    for (const std::vector<uint8_t>& read : reads) {
        FeedStreamAnalyzer(analyzer, read.data(), read.size(), &events);
        if (silenceBetween) MarkStreamSilence(analyzer, &events);
    }
    FinishStreamAnalyzer(analyzer, &events);
    FreeStreamAnalyzer(analyzer);
    std::vector<LongMessage> messages;
    for (const StreamEvent& event : events) {
        if (event.kind == StreamMessageEvent) messages.push_back(event.message);
        EXPECT_NE(event.kind, StreamFrameEvent) << "no protocol has this timing";
    }
    return messages;
}

TEST(MessageReader, TheEngineReportsMessagesAsEvents) {
    // A 7.7 ms leader, bits of 0.58 and 1.6 ms, two sections per press.
    const std::string bitsA = "110010100111000101011100";
    const std::string bitsB = "0011010111001010";
    std::vector<uint8_t> press;
    AppendSection(&press, 120, bitsA, 9, 25);
    press.push_back(kGap);
    AppendSection(&press, 120, bitsB, 9, 25);
    std::vector<uint8_t> capture = press;
    capture.push_back(kGap);  // the pause between the presses
    capture.insert(capture.end(), press.begin(), press.end());

    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "capture");
        // Live, the pause is the first byte after the silence.
        std::vector<uint8_t> secondRead = press;
        secondRead.insert(secondRead.begin(), kGap);
        const std::vector<LongMessage> messages =
            live ? EngineMessages({press, secondRead}, true) : EngineMessages({capture}, false);
        ASSERT_EQ(messages.size(), 2u);
        for (const LongMessage& message : messages) {
            ASSERT_EQ(message.sections.size(), 2u);
            EXPECT_EQ(message.sections[0].bits, bitsA);
            EXPECT_EQ(message.sections[1].bits, bitsB);
            EXPECT_EQ(message.sections[0].leaderMicroseconds, 120 * 64);
        }
        EXPECT_EQ(messages[1].start, static_cast<int64_t>(press.size()) + 1);
    }
}

}  // namespace
