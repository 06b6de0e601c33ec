// The long messages of the whole real-capture corpus, where it lies beside
// the source tree: every section of 48 bits or more comes out with the bits
// that the independent decode read from the timings.
//
// That decode knows the intervals without the 8-bit wrap.  Where the value
// after a section's last bit is a gap that wrapped to a bit's length (a
// 17.5 ms gap arrives as 17 ticks), no reader of the bytes can tell it from
// a bit: there the section may run on, and its bits must begin with the
// decode's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "analyze_cli_json.h"
#include "message_corpus_cases.h"
#include "analyze/message_reader.h"

namespace {

constexpr size_t kLongSectionBits = 48;
constexpr double kBitFit = 0.25;
constexpr double kTickMicroseconds = 64.0;

std::string CorpusPath() {
    const char* given = std::getenv("IRTICK_CORPUS");
    return std::string(given != nullptr ? given : IRTICK_CORPUS_DIR) + "/realcap-public.jsonl";
}

bool FitsBit(uint8_t value, const MessageSection& section) {
    const double ticks = value * kTickMicroseconds;
    return std::fabs(ticks - section.zeroMicroseconds) <= kBitFit * section.zeroMicroseconds ||
           std::fabs(ticks - section.oneMicroseconds) <= kBitFit * section.oneMicroseconds;
}

TEST(MessageCorpus, EveryLongSectionHasTheBitsOfItsTimings) {
    std::ifstream corpus(CorpusPath());
    if (!corpus) GTEST_SKIP() << "no real-capture corpus at " << CorpusPath();
    int64_t sections = 0;
    int64_t same = 0;
    int64_t wrapHidden = 0;
    int64_t longSections = 0;
    // Signals in which the decode found neither frame nor message, and
    // those of them in which a message is read all the same.
    int64_t emptySignals = 0;
    int64_t inventedSignals = 0;
    std::string line;
    while (std::getline(corpus, line)) {
        JsonValue signal;
        std::string problem;
        ASSERT_TRUE(ParseJson(line, &signal, &problem)) << problem;
        if (FindMember(signal, "same_as")->kind != JsonNull) continue;
        const std::vector<uint8_t> bytes = BytesFromHex(FindMember(signal, "bytes")->text);
        MessageReader reader;
        std::vector<MessageEvent> events;
        FeedMessageReader(&reader, 0, bytes.data(), bytes.size(), &events);
        FinishMessageReader(&reader, &events);
        if (FindMember(signal, "messages")->items.empty() && FindMember(signal, "frames")->items.empty()) {
            ++emptySignals;
            bool invented = false;
            for (const MessageEvent& event : events) invented = invented || event.kind == MessageFoundEvent;
            inventedSignals += invented ? 1 : 0;
        }
        for (const JsonValue& message : FindMember(signal, "messages")->items) {
            for (const JsonValue& expected : FindMember(message, "sections")->items) {
                const std::string bits = FindMember(expected, "bitstring")->text;
                const auto start = static_cast<int64_t>(FindMember(expected, "start")->number);
                const auto end = static_cast<int64_t>(FindMember(expected, "end")->number);
                // The section of ours that covers the same values.
                const MessageSection* found = nullptr;
                for (const MessageEvent& event : events) {
                    if (event.kind != MessageFoundEvent) continue;
                    for (const MessageSection& section : event.message.sections) {
                        if (section.end > start && section.start < end) found = &section;
                    }
                }
                ++sections;
                const bool equal = found != nullptr && found->bits == bits;
                same += equal ? 1 : 0;
                if (bits.size() < kLongSectionBits) continue;
                ++longSections;
                if (equal) continue;
                const std::string where = FindMember(signal, "file")->text + " " +
                                          FindMember(signal, "button")->text + " at " + std::to_string(start);
                ASSERT_NE(found, nullptr) << where;
                const bool hidden = end < static_cast<int64_t>(bytes.size()) &&
                                    FitsBit(bytes[static_cast<size_t>(end)], *found) &&
                                    found->bits.compare(0, bits.size(), bits) == 0;
                EXPECT_TRUE(hidden) << where << "\n  expected " << bits << "\n  read     " << found->bits;
                wrapHidden += hidden ? 1 : 0;
            }
        }
    }
    std::printf("corpus: %lld of %lld sections with the same bits; %lld of 48 bits or more, %lld of them "
                "running on into a gap that wrapped to a bit\n",
                static_cast<long long>(same), static_cast<long long>(sections),
                static_cast<long long>(longSections), static_cast<long long>(wrapHidden));
    std::printf("corpus: a message read in %lld of %lld signals that hold neither frame nor message\n",
                static_cast<long long>(inventedSignals), static_cast<long long>(emptySignals));
    // Short sections include three-level trains that two readings may
    // split differently; most agree all the same.
    EXPECT_GE(same * 100, sections * 85);
    // Bi-phase and three-level trains are no messages; what is left are
    // trains that two readings may take either way (a few percent).
    EXPECT_LE(inventedSignals * 100, emptySignals * 8);
}

}  // namespace
