// Long messages in irtick-analyze's forms: the JSON object, the text block,
// --diff on real presses of one air-conditioner remote, and --sim, whose
// item replays through irtick-sim's script to the same bits.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analyze/message_reader.h"
#include "analyze_cli_json.h"
#include "analyze_cli_records.h"
#include "analyze_options.h"
#include "message_corpus_cases.h"
#include "sim_items.h"
#include "sim_script.h"

namespace {

// The six presses of the Panasonic CS-E9HKR remote, one after the other.
std::vector<uint8_t> PanasonicPresses(std::vector<const CorpusMessageCase*>* cases = nullptr) {
    // The capture joins the hex bytes of every corpus case from the Panasonic file in table order,
    // so each press starts where the previous one's bytes end; the optional list gets pointers to
    // the same cases in the same order, which lets the tests pair the Nth message with the Nth
    // case.
    std::vector<uint8_t> capture;
    for (size_t index = 0; index < kCorpusMessageCaseCount; ++index) {
        const CorpusMessageCase& signal = kCorpusMessageCases[index];
        // file is compared as a std::string because the table holds it as a character pointer;
        // cases from other files are left out here and used only by the --sim test.
        if (std::string(signal.file) != "Panasonic_CS-E9HKR.ir") continue;
        const std::vector<uint8_t> bytes = BytesFromHex(signal.bytesHex);
        capture.insert(capture.end(), bytes.begin(), bytes.end());
        // The pointer refers to the element of kCorpusMessageCases itself, so callers read its
        // bits and section starts straight from the table.
        if (cases != nullptr) cases->push_back(&signal);
    }
    return capture;
}

// The events that the engine gives for values that no protocol claims:
// the message reader's, as stream events.
std::vector<StreamEvent> UnclaimedEvents(int64_t start, const std::vector<uint8_t>& values) {
    // All values go to the reader in one feed that starts at `start`, and FinishMessageReader runs
    // once after it, so `read` holds every event the reader reports for the whole span, in order.
    MessageReader reader;
    std::vector<MessageEvent> read;
    FeedMessageReader(&reader, start, values.data(), values.size(), &read);
    FinishMessageReader(&reader, &read);
    std::vector<StreamEvent> events;
    for (MessageEvent& found : read) {
        // A found message becomes a stream message event carrying that message; any other reader
        // event becomes an unknown run with its own start and values. The list is what the report
        // functions are given in place of the engine's output.
        if (found.kind == MessageFoundEvent) {
            StreamEvent event;
            event.kind = StreamMessageEvent;
            event.message = found.message;
            events.push_back(event);
        } else {
            events.push_back(UnknownEvent(found.start, found.values));
        }
    }
    return events;
}

// getline drops each '\n' and does not add an empty line after a final newline, so "a\nb\n" gives
// {"a", "b"}.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

TEST(AnalyzeCliMessage, JsonObjectsCarryEverySectionAndTheClosureOnceMessagesDiffer) {
    std::vector<const CorpusMessageCase*> cases;
    const std::vector<uint8_t> capture = PanasonicPresses(&cases);
    const std::vector<JsonValue> objects =
        ParseJsonLines(Report(AnalyzeJsonForm, UnclaimedEvents(1000, capture)));
    std::vector<const JsonValue*> messages;
    for (const JsonValue& object : objects) {
        ASSERT_NE(FindMember(object, "type"), nullptr);
        if (FindMember(object, "type")->text == "message") messages.push_back(&object);
        EXPECT_NE(FindMember(object, "type")->text, "unknown") << "every value lies in a message";
    }
    // Each press gives exactly one message object, in press order, so messages[i] lines up with
    // cases[i].
    ASSERT_EQ(messages.size(), cases.size());
    // KeysOf keeps the order of the members, so these comparisons check the order of the keys as
    // well as which keys appear.
    const std::vector<std::string> keys = {"type", "start", "sections", "checksum", "file"};
    const std::vector<std::string> sectionKeys = {"start", "leader_us", "zero_us", "one_us", "bits",
                                                  "bitstring", "lsb", "msb"};
    int64_t pressStart = 1000;
    for (size_t index = 0; index < messages.size(); ++index) {
        // pressStart adds up the byte counts of the earlier presses: if the first press has N
        // bytes, the second message must start at 1000 + N.
        if (index > 0) pressStart += static_cast<int64_t>(BytesFromHex(cases[index - 1]->bytesHex).size());
        const JsonValue& message = *messages[index];
        EXPECT_EQ(KeysOf(message), keys);
        EXPECT_EQ(FindMember(message, "start")->number, pressStart);
        const JsonValue& sections = *FindMember(message, "sections");
        ASSERT_EQ(sections.items.size(), 2u);
        for (size_t section = 0; section < 2; ++section) {
            const JsonValue& read = sections.items[section];
            EXPECT_EQ(KeysOf(read), sectionKeys);
            const std::string bits = cases[index]->sectionBits[section];
            EXPECT_EQ(FindMember(read, "bitstring")->text, bits);
            EXPECT_EQ(FindMember(read, "bits")->number, static_cast<double>(bits.size()));
            // sectionStarts in the corpus are offsets from the start of the press, so the reported
            // absolute start is the press start plus that offset.
            EXPECT_EQ(FindMember(read, "start")->number, pressStart + cases[index]->sectionStarts[section]);
            // FormatSectionBytes with true gives the bytes read lsb first and with false msb
            // first; the report must print both, built from the same bitstring.
            EXPECT_EQ(FindMember(read, "lsb")->text, FormatSectionBytes(bits, true));
            EXPECT_EQ(FindMember(read, "msb")->text, FormatSectionBytes(bits, false));
            EXPECT_EQ(FindMember(read, "leader_us")->kind, JsonNumber);
        }
        // The first message alone proves no closure; from the second on
        // both sections close with the sum of their bytes.
        const JsonValue& checksum = *FindMember(message, "checksum");
        if (index == 0) {
            EXPECT_EQ(checksum.kind, JsonNull);
            continue;
        }
        ASSERT_EQ(checksum.kind, JsonObject);
        // "messages" counts the presses the closure has held over so far: the second object
        // reports 2 and the sixth reports 6.
        EXPECT_EQ(FindMember(checksum, "messages")->number, static_cast<double>(index + 1));
        const JsonValue& closures = *FindMember(checksum, "sections");
        ASSERT_EQ(closures.items.size(), 2u);
        // Every section, in every message after the first, closes the same way: its last byte is
        // the plain sum of its bytes mod 256, read lsb first.
        for (const JsonValue& closure : closures.items) {
            ASSERT_EQ(closure.kind, JsonObject);
            EXPECT_EQ(FindMember(closure, "operation")->text, "sum of bytes");
            EXPECT_EQ(FindMember(closure, "modulo")->number, 256);
            EXPECT_EQ(FindMember(closure, "order")->text, "lsb");
            EXPECT_EQ(FindMember(closure, "form")->text, "plain");
        }
    }
}

TEST(AnalyzeCliMessage, TextShowsEachSectionInBothBitOrders) {
    std::vector<const CorpusMessageCase*> cases;
    const std::vector<uint8_t> capture = PanasonicPresses(&cases);
    const std::string text = Report(AnalyzeTextForm, UnclaimedEvents(0, capture));
    const std::string lsb = FormatSectionBytes(cases[0]->sectionBits[0], true);
    const std::string msb = FormatSectionBytes(cases[0]->sectionBits[0], false);
    // The first message starts at offset 0 because the events start at 0; 216 bits is the 64-bit
    // first section plus the 152-bit second.
    EXPECT_NE(text.find("         0  message    2 sections, 216 bits\n"), std::string::npos) << text;
    EXPECT_NE(text.find("lsb " + lsb + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("msb " + msb + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("64 bits\n"), std::string::npos) << text;
    EXPECT_NE(text.find("            checksum 1: last byte: sum of bytes mod 256, lsb first\n"
                        "            checksum 2: last byte: sum of bytes mod 256, lsb first\n"),
              std::string::npos)
        << text;
    // One message for each of the six presses.
    EXPECT_NE(text.find("messages: 6\n"), std::string::npos) << text;
    // The message blocks fit 80 columns (the title and heading come first).
    const std::vector<std::string> lines = Lines(text);
    for (size_t index = 2; index < lines.size(); ++index) EXPECT_LE(lines[index].size(), 80u) << lines[index];
}

TEST(AnalyzeCliMessage, DiffMarksTheBytesThatChangeAndListsTheBitsThatDo) {
    std::vector<const CorpusMessageCase*> cases;
    const std::vector<uint8_t> capture = PanasonicPresses(&cases);
    const std::vector<std::string> lines = Lines(Report(AnalyzeDiffForm, UnclaimedEvents(0, capture)));
    // The bits that change, from the bits that the timings give.
    std::vector<std::string> changed(2);
    // The expected ranges come straight from the corpus bitstrings and not from the report, so the
    // diff is checked against the bits that the timings give.
    for (size_t section = 0; section < 2; ++section) {
        std::vector<std::string> bitstrings;
        for (const CorpusMessageCase* signal : cases) bitstrings.push_back(signal->sectionBits[section]);
        changed[section] = ChangingBitRanges(bitstrings);
    }
    // Eleven lines: the shape header, six press lines, a "bits that change" line for each of the
    // two sections, and a checksum line for each.
    ASSERT_GE(lines.size(), 11u);
    EXPECT_EQ(lines[0], "shape: 64 + 152 bits, 6 messages (bytes lsb first; *: differs between them)");
    // One line per press: its bytes, a '*' before each byte that differs
    // between the presses.
    for (size_t press = 0; press < cases.size(); ++press) {
        // The press lines follow the header in capture order, so press N is on line N + 1.
        const std::string& line = lines[1 + press];
        const std::string bytes = FormatSectionBytes(cases[press]->sectionBits[1], true);
        std::string shown;
        // Dropping '*' and spaces from everything after the first '|' leaves only the hex digits,
        // so the second section's bytes can be compared apart from where the marks sit.
        for (char character : line.substr(line.find('|') + 1)) {
            if (character != '*' && character != ' ') shown += character;
        }
        std::string expected;
        for (char character : bytes) {
            if (character != ' ') expected += character;
        }
        EXPECT_EQ(shown, expected) << line;
    }
    // The first section does not change; the second marks its changing
    // bytes (and only those).
    EXPECT_EQ(lines[1].substr(0, lines[1].find('|')).find('*'), std::string::npos) << lines[1];
    // The first section has no mark, so the '*' found here lies after the '|', among the second
    // section's bytes.
    EXPECT_NE(lines[1].find('*'), std::string::npos) << lines[1];
    EXPECT_EQ(lines[7], "  bits that change in section 1: none");
    EXPECT_EQ(lines[8], "  bits that change in section 2: " + changed[1]);
    EXPECT_EQ(lines[9], "  checksum 1: last byte: sum of bytes mod 256, lsb first");
    EXPECT_EQ(lines[10], "  checksum 2: last byte: sum of bytes mod 256, lsb first");
}

// The bytes that irtick-sim sends for one script item.
std::vector<uint8_t> SimulatedBytes(const std::string& itemText) {
    // EXPECT_TRUE records a parse failure but lets the function go on, so a bad item shows as a
    // failure and also as an empty or short replay.
    SimItem item;
    std::string problem;
    EXPECT_TRUE(ParseSimItem(itemText, &item, &problem)) << problem;
    // The timeline holds only this one item, starting at 0, and the generator has a fixed seed, so
    // the same item always gives the same bytes.
    const Timeline timeline = BuildTimeline({item}, 0);
    std::mt19937 random(1);
    EventCursor cursor;
    std::vector<SendEvent> events;
    AppendEvents(timeline.bursts, 0, &random, &cursor, &events);
    std::vector<uint8_t> bytes;
    for (const SendEvent& event : events) bytes.push_back(event.value);
    return bytes;
}

TEST(AnalyzeCliMessage, SimReplaysEachMessageToTheSameBits) {
    std::vector<const CorpusMessageCase*> cases;
    const std::vector<uint8_t> capture = PanasonicPresses(&cases);
    std::vector<StreamEvent> events = UnclaimedEvents(0, capture);
    // Other real signals: one section of 35, 96 and 296 bits, three sections.
    for (size_t index = 0; index < kCorpusMessageCaseCount; ++index) {
        // The Panasonic presses are already in the events, so the loop adds only the other files'
        // signals.
        if (std::string(kCorpusMessageCases[index].file) == "Panasonic_CS-E9HKR.ir") continue;
        // An NEC frame between the signals: a press of its own.
        events.push_back(FrameEvent(MakeFrame(ProtocolNec, 32, 0xFF00FF00, 0, 0, 100000 + 1000 * index)));
        const std::vector<StreamEvent> signal =
            UnclaimedEvents(100001 + 1000 * index, BytesFromHex(kCorpusMessageCases[index].bytesHex));
        events.insert(events.end(), signal.begin(), signal.end());
    }
    // Only the lines that start with "us:" are replayed; rfind with position 0 is a prefix test,
    // so the nec: lines from the frames are skipped.
    const std::vector<std::string> script = Lines(Report(AnalyzeSimForm, events));
    std::vector<std::vector<std::string>> replayed;
    for (const std::string& line : script) {
        if (line.rfind("us:", 0) != 0) continue;
        std::vector<uint8_t> bytes = SimulatedBytes(line);
        bytes.push_back(90);  // the pause after the press
        // The replayed bytes go back through the same reader and the JSON form, and the bitstrings
        // of each message's sections are collected in order.
        const std::vector<JsonValue> objects = ParseJsonLines(Report(AnalyzeJsonForm, UnclaimedEvents(0, bytes)));
        std::vector<std::string> sections;
        for (const JsonValue& object : objects) {
            if (FindMember(object, "type")->text != "message") continue;
            for (const JsonValue& section : FindMember(object, "sections")->items) {
                sections.push_back(FindMember(section, "bitstring")->text);
            }
        }
        // The values that no message took replay as us: items too.
        if (!sections.empty()) replayed.push_back(sections);
    }
    // The expected list is in the order the events were built: the six Panasonic presses with
    // their two sections, then each other case with all sectionCount of its sections.
    std::vector<std::vector<std::string>> expected;
    for (const CorpusMessageCase* signal : cases) {
        expected.push_back({signal->sectionBits[0], signal->sectionBits[1]});
    }
    for (size_t index = 0; index < kCorpusMessageCaseCount; ++index) {
        const CorpusMessageCase& signal = kCorpusMessageCases[index];
        if (std::string(signal.file) == "Panasonic_CS-E9HKR.ir") continue;
        expected.emplace_back(signal.sectionBits, signal.sectionBits + signal.sectionCount);
    }
    // The vectors compare in order, so a press replayed to the wrong place or split in two also
    // fails.
    EXPECT_EQ(replayed, expected);
}

}  // namespace
