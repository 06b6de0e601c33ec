// The checksum search: each closure on bytes made to hold it, and the
// search over real presses of one air-conditioner remote.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "analyze/analyze_engine.h"
#include "analyze/message_reader.h"
#include "message_corpus_cases.h"

namespace {

// The bits of `bytes`, each byte's first bit its lowest (lsbFirst) or highest.
std::string BitsOf(const std::vector<uint32_t>& bytes, bool lsbFirst, int32_t width = 8) {
    std::string bits;
    for (uint32_t byte : bytes) {
        for (int32_t bit = 0; bit < width; ++bit) {
            const int32_t shift = lsbFirst ? bit : width - 1 - bit;
            bits.push_back(((byte >> shift) & 1u) ? '1' : '0');
        }
    }
    return bits;
}

ChecksumClosure Closure(int32_t operation, int32_t modulo, int32_t form, bool lsbFirst) {
    ChecksumClosure closure;
    closure.operation = operation;
    closure.modulo = modulo;
    closure.form = form;
    closure.lsbFirst = lsbFirst;
    return closure;
}

TEST(MessageChecksum, EachClosureHoldsWhereItClosesTheBytes) {
    const std::vector<uint32_t> data = {0x11, 0xDA, 0x27, 0xF0};  // sum 0x202, xor 0x1C, nibble sum 0x31
    struct Case {
        const char* name;
        int32_t operation;
        int32_t modulo;
        int32_t form;
        uint32_t last;  // the byte (or for modulo 16, the nibble) that closes the data
    };
    const Case cases[] = {
        {"sum of bytes", ChecksumSumOfBytes, 256, ChecksumPlain, 0x02},
        {"sum of bytes, two's complement", ChecksumSumOfBytes, 256, ChecksumNegated, 0xFE},
        {"sum of bytes, inverted", ChecksumSumOfBytes, 256, ChecksumInverted, 0xFD},
        {"xor of bytes", ChecksumXorOfBytes, 256, ChecksumPlain, 0x1C},
        {"xor of bytes, inverted", ChecksumXorOfBytes, 256, ChecksumInverted, 0xE3},
        {"sum of nibbles", ChecksumSumOfNibbles, 256, ChecksumPlain, 0x31},
        {"sum of nibbles mod 16", ChecksumSumOfNibbles, 16, ChecksumPlain, 0x1},
        {"xor of nibbles mod 16", ChecksumXorOfNibbles, 16, ChecksumPlain, 0x1 ^ 0x1 ^ 0xA ^ 0xD ^ 0x7 ^ 0x2 ^ 0x0 ^ 0xF},
        {"sum of bytes mod 16, negated", ChecksumSumOfBytes, 16, ChecksumNegated, 0xE},
    };
    for (const Case& c : cases) {
        for (bool lsbFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (lsbFirst ? ", lsb first" : ", msb first"));
            std::string bits = BitsOf(data, lsbFirst);
            if (c.modulo == 256) {
                bits += BitsOf({c.last}, lsbFirst);
            } else if (c.operation == ChecksumSumOfBytes) {
                // The last byte's first nibble is no byte of the data.
                bits += BitsOf({0x5, c.last}, lsbFirst, 4);
            } else {
                bits += BitsOf({c.last}, lsbFirst, 4);
            }
            EXPECT_TRUE(ClosureHolds(Closure(c.operation, c.modulo, c.form, lsbFirst), bits));
            // A flipped checksum bit does not hold.
            std::string flipped = bits;
            flipped.back() = flipped.back() == '1' ? '0' : '1';
            EXPECT_FALSE(ClosureHolds(Closure(c.operation, c.modulo, c.form, lsbFirst), flipped));
        }
    }
    // Too few bits, or a length that is no whole number of bytes.
    EXPECT_FALSE(ClosureHolds(Closure(ChecksumSumOfBytes, 256, ChecksumPlain, true), "00000000"));
    EXPECT_FALSE(ClosureHolds(Closure(ChecksumSumOfBytes, 256, ChecksumPlain, true), std::string(20, '0')));
}

LongMessage MessageOfBytes(const std::vector<std::vector<uint32_t>>& sections) {
    LongMessage message;
    for (const std::vector<uint32_t>& bytes : sections) {
        MessageSection section;
        section.bits = BitsOf(bytes, true);
        message.sections.push_back(section);
    }
    return message;
}

TEST(MessageChecksum, AClosureIsReportedOnceMessagesThatDifferAgree) {
    ChecksumSearch search;
    // Section 1 closed by the sum of its bytes, section 2 by their xor.
    AddChecksumMessage(&search, MessageOfBytes({{0x02, 0x20, 0x22}, {0x40, 0x04, 0x44}}));
    ChecksumClosure closure;
    // One message proves nothing.
    EXPECT_FALSE(FindSectionClosure(search, 0, &closure));
    // The same message again proves nothing either.
    AddChecksumMessage(&search, MessageOfBytes({{0x02, 0x20, 0x22}, {0x40, 0x04, 0x44}}));
    EXPECT_FALSE(FindSectionClosure(search, 0, &closure));
    AddChecksumMessage(&search, MessageOfBytes({{0x05, 0x21, 0x26}, {0x0F, 0x01, 0x0E}}));
    AddChecksumMessage(&search, MessageOfBytes({{0x90, 0x80, 0x10}, {0x90, 0x80, 0x10}}));
    ASSERT_TRUE(FindSectionClosure(search, 0, &closure));
    EXPECT_EQ(closure.operation, ChecksumSumOfBytes);
    EXPECT_EQ(closure.modulo, 256);
    EXPECT_EQ(closure.form, ChecksumPlain);
    EXPECT_TRUE(closure.lsbFirst);
    ASSERT_TRUE(FindSectionClosure(search, 1, &closure));
    EXPECT_EQ(closure.operation, ChecksumXorOfBytes);
    EXPECT_EQ(search.messages, 4);
    // A message of another shape does not count.
    AddChecksumMessage(&search, MessageOfBytes({{0x01, 0x02}}));
    EXPECT_EQ(search.messages, 4);
}

// Six presses of a Panasonic air conditioner (CS-E9HKR), one capture:
// both sections close with the sum of their bytes, least significant bit
// first.
TEST(MessageChecksum, RealPressesOfOneRemoteShowTheirClosure) {
    std::vector<uint8_t> capture;
    for (size_t index = 0; index < kCorpusMessageCaseCount; ++index) {
        if (std::string(kCorpusMessageCases[index].file) != "Panasonic_CS-E9HKR.ir") continue;
        const std::vector<uint8_t> bytes = BytesFromHex(kCorpusMessageCases[index].bytesHex);
        capture.insert(capture.end(), bytes.begin(), bytes.end());
    }
    MessageReader reader;
    std::vector<MessageEvent> events;
    FeedMessageReader(&reader, 0, capture.data(), capture.size(), &events);
    FinishMessageReader(&reader, &events);
    ChecksumSearch search;
    int32_t messages = 0;
    for (const MessageEvent& event : events) {
        if (event.kind != MessageFoundEvent) continue;
        ASSERT_EQ(MessageShape(event.message), (std::vector<int32_t>{64, 152}));
        AddChecksumMessage(&search, event.message);
        ++messages;
    }
    EXPECT_EQ(messages, 6);
    for (int32_t scope : {0, 1}) {
        ChecksumClosure closure;
        ASSERT_TRUE(FindSectionClosure(search, scope, &closure)) << "section " << scope;
        EXPECT_EQ(closure.operation, ChecksumSumOfBytes);
        EXPECT_EQ(closure.modulo, 256);
        EXPECT_EQ(closure.form, ChecksumPlain);
        EXPECT_TRUE(closure.lsbFirst);
    }
}

}  // namespace
