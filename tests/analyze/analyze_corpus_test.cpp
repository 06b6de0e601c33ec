// irtick-analyze against an independent decode of real captures: the
// corpus of real remotes' signals (one JSON object per line: the
// receiver's bytes and the frames that the protocols' timings give) that
// sits beside the project's clone in ../shared/corpus.  A clone alone has
// no corpus: the test then skips.  IRTICK_CORPUS_FILE names another file of
// the same form (the held-back half, say).
//
// All signals are fed as one capture, one after the other, as irtick -a
// would have recorded them.  For each family it counts the reference's
// frames that irtick-analyze gives with the same start, protocol, data,
// address and command; for the signals in which the reference finds no
// frame it counts those where irtick-analyze reports one (an invented
// code).  The figures are printed; the targets are asserted.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analyze_cli_program.h"
#include "message_corpus_cases.h"

namespace {

// Every family agrees in at least this share of its frames, and this share
// of the signals without a frame get none.
constexpr double kFamilyAgreementTarget = 0.995;
constexpr double kNoInventedCodeTarget = 0.98;

struct Signal {
    std::string name;             // file and button
    size_t offset = 0;            // of its first byte in the whole capture
    bool repeated = false;        // the same recording as an earlier line
    std::vector<JsonValue> frames;  // the reference's
    std::vector<JsonValue> messages;  // the reference's
};

std::string CorpusPath()
{
    const char* given = std::getenv("IRTICK_CORPUS_FILE");
    if (given != nullptr && given[0] != '\0') return given;
    return std::string(IRTICK_SOURCE_DIR) + "/../shared/corpus/realcap-public.jsonl";
}

std::string TextOf(const JsonValue& object, const char* key)
{
    const JsonValue* value = FindMember(object, key);
    if (value == nullptr) return "(missing)";
    if (value->kind == JsonNumber) return value->numberText;
    if (value->kind == JsonString) return value->text;
    return value->kind == JsonNull ? "null" : "(other)";
}

int64_t NumberOf(const JsonValue& object, const char* key)
{
    const JsonValue* value = FindMember(object, key);
    return value != nullptr && value->kind == JsonNumber ? static_cast<int64_t>(value->number) : -1;
}

bool SameFrame(const JsonValue& reference, const JsonValue& decoded, int64_t offset)
{
    for (const char* key : {"protocol", "data", "address", "command"}) {
        if (TextOf(reference, key) != TextOf(decoded, key)) return false;
    }
    return NumberOf(reference, "start") + offset == NumberOf(decoded, "start");
}

std::string HexBytes(const std::string& hex)
{
    std::string bytes;
    for (size_t at = 0; at + 1 < hex.size(); at += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
    }
    return bytes;
}

// All signals of the corpus, their bytes one after the other in *capture.
// False when there is no corpus.
bool LoadCorpus(std::vector<Signal>* signals, std::string* capture)
{
    std::ifstream file(CorpusPath());
    if (!file) return false;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        JsonValue object;
        std::string problem;
        EXPECT_TRUE(ParseJson(line, &object, &problem)) << problem;
        const std::string bytes = HexBytes(TextOf(object, "bytes"));
        Signal signal;
        signal.name = TextOf(object, "file") + " " + TextOf(object, "button");
        signal.offset = capture->size();
        *capture += bytes;
        // A line that repeats an earlier recording counts once.
        const JsonValue* sameAs = FindMember(object, "same_as");
        signal.repeated = sameAs != nullptr && sameAs->kind != JsonNull;
        const JsonValue* frames = FindMember(object, "frames");
        if (frames != nullptr) signal.frames = frames->items;
        const JsonValue* messages = FindMember(object, "messages");
        if (messages != nullptr) signal.messages = messages->items;
        signals->push_back(signal);
    }
    return true;
}

// The corpus and the objects of irtick-analyze --json for all of it as one
// capture; false when there is no corpus.
bool AnalyzeWholeCorpus(std::vector<Signal>* signals, std::string* capture, std::vector<JsonValue>* objects)
{
    if (!LoadCorpus(signals, capture)) return false;
    const ProgramResult run = RunAnalyze({"--json", "-"}, *capture);
    EXPECT_TRUE(run.exited && run.exitStatus == 0) << run.errors;
    *objects = ParseJsonLines(run.output);
    return true;
}

struct FamilyCount {
    int64_t frames = 0;
    int64_t agreeing = 0;
};

}  // namespace

TEST(AnalyzeCorpus, FamiliesAgreeWithTheIndependentDecodeAndNoCodeIsInvented)
{
    std::vector<Signal> signals;
    std::string capture;
    std::vector<JsonValue> objects;
    if (!AnalyzeWholeCorpus(&signals, &capture, &objects)) {
        GTEST_SKIP() << "no corpus at " << CorpusPath() << " (it sits beside the clone in CI)";
    }
    ASSERT_FALSE(signals.empty());
    // The decoded frames, each with the signal it starts in.
    std::vector<size_t> offsets;
    for (const Signal& signal : signals) offsets.push_back(signal.offset);
    std::map<size_t, std::vector<JsonValue>> decodedBySignal;
    for (const JsonValue& object : objects) {
        if (TextOf(object, "type") != "frame") continue;
        const size_t start = static_cast<size_t>(NumberOf(object, "start"));
        const auto after = std::upper_bound(offsets.begin(), offsets.end(), start);
        if (after == offsets.begin()) continue;
        decodedBySignal[static_cast<size_t>(after - offsets.begin()) - 1].push_back(object);
    }

    std::map<std::string, FamilyCount> families;
    int64_t withoutFrame = 0;
    int64_t invented = 0;
    std::string inventedExamples;
    int64_t distinct = 0;
    for (size_t s = 0; s < signals.size(); ++s) {
        if (signals[s].repeated) continue;
        ++distinct;
        const std::vector<JsonValue>& decoded = decodedBySignal[s];
        if (signals[s].frames.empty()) {
            ++withoutFrame;
            if (!decoded.empty()) {
                ++invented;
                if (invented <= 10) {
                    inventedExamples += "  " + signals[s].name + ": " + TextOf(decoded[0], "protocol") + "\n";
                }
            }
            continue;
        }
        for (const JsonValue& reference : signals[s].frames) {
            FamilyCount& count = families[TextOf(reference, "protocol")];
            ++count.frames;
            const int64_t offset = static_cast<int64_t>(signals[s].offset);
            if (std::any_of(decoded.begin(), decoded.end(),
                            [&](const JsonValue& frame) { return SameFrame(reference, frame, offset); })) {
                ++count.agreeing;
            }
        }
    }

    std::printf("corpus: %s, %lld distinct signals\n", CorpusPath().c_str(), static_cast<long long>(distinct));
    std::printf("  family      frames  agreeing\n");
    for (const auto& family : families) {
        const FamilyCount& count = family.second;
        std::printf("  %-10s  %6lld  %6lld  %6.2f%%\n", family.first.c_str(),
                    static_cast<long long>(count.frames), static_cast<long long>(count.agreeing),
                    100.0 * static_cast<double>(count.agreeing) / static_cast<double>(count.frames));
    }
    const double clean = withoutFrame == 0 ? 1.0
                                           : static_cast<double>(withoutFrame - invented) /
                                                 static_cast<double>(withoutFrame);
    std::printf("  signals without a frame: %lld, with an invented code: %lld (%.2f%% without)\n%s",
                static_cast<long long>(withoutFrame), static_cast<long long>(invented), 100.0 * clean,
                inventedExamples.c_str());

    for (const auto& family : families) {
        const FamilyCount& count = family.second;
        EXPECT_GE(static_cast<double>(count.agreeing), kFamilyAgreementTarget * static_cast<double>(count.frames))
            << family.first;
    }
    EXPECT_GE(clean, kNoInventedCodeTarget);
}

// The long messages through the whole program: every section the
// independent decode reads from the timings comes out of irtick-analyze
// --json with the same bits.  That decode knows the intervals without the
// 8-bit wrap: where the value after a section's last bit is a gap that
// wrapped to a bit's length, no reader of the bytes can tell it from a bit,
// and the section may run on (its bits then begin with the decode's).
namespace {

constexpr size_t kLongSectionBits = 48;  // an air conditioner's message, at the least
constexpr int64_t kShortSectionAgreementPercent = 85;
constexpr double kBitFit = 0.25;  // a value within this share of a period is a bit
constexpr double kMicrosecondsPerByte = 64.0;

struct DecodedSection {
    int64_t start = 0;
    int64_t end = 0;  // after its last bit
    double zeroUs = 0;
    double oneUs = 0;
    std::string bits;
};

bool FitsBit(uint8_t value, const DecodedSection& section)
{
    const double us = value * kMicrosecondsPerByte;
    return std::fabs(us - section.zeroUs) <= kBitFit * section.zeroUs ||
           std::fabs(us - section.oneUs) <= kBitFit * section.oneUs;
}

}  // namespace

TEST(AnalyzeCorpus, EveryMessageSectionHasTheBitsOfItsTimings)
{
    std::vector<Signal> signals;
    std::string capture;
    std::vector<JsonValue> objects;
    if (!AnalyzeWholeCorpus(&signals, &capture, &objects)) {
        GTEST_SKIP() << "no corpus at " << CorpusPath() << " (it sits beside the clone in CI)";
    }
    ASSERT_FALSE(signals.empty());
    std::vector<DecodedSection> decoded;  // in stream order
    for (const JsonValue& object : objects) {
        if (TextOf(object, "type") != "message") continue;
        for (const JsonValue& read : FindMember(object, "sections")->items) {
            DecodedSection section;
            section.start = NumberOf(read, "start");
            section.bits = TextOf(read, "bitstring");
            const bool leader = FindMember(read, "leader_us")->kind != JsonNull;
            section.end = section.start + (leader ? 1 : 0) + static_cast<int64_t>(section.bits.size());
            section.zeroUs = FindMember(read, "zero_us")->number;
            section.oneUs = FindMember(read, "one_us")->number;
            decoded.push_back(section);
        }
    }
    std::sort(decoded.begin(), decoded.end(),
              [](const DecodedSection& a, const DecodedSection& b) { return a.start < b.start; });

    int64_t sections = 0;
    int64_t same = 0;
    int64_t wrapHidden = 0;
    int64_t differing = 0;
    int64_t longSections = 0;
    int64_t longSame = 0;
    int64_t longDiffering = 0;
    std::string examples;
    for (const Signal& signal : signals) {
        if (signal.repeated) continue;
        const int64_t offset = static_cast<int64_t>(signal.offset);
        for (const JsonValue& message : signal.messages) {
            for (const JsonValue& expected : FindMember(message, "sections")->items) {
                const std::string bits = TextOf(expected, "bitstring");
                const int64_t start = NumberOf(expected, "start") + offset;
                const int64_t end = NumberOf(expected, "end") + offset;
                // The last of our sections that covers the same values.
                const DecodedSection* found = nullptr;
                auto at = std::upper_bound(decoded.begin(), decoded.end(), end,
                                           [](int64_t value, const DecodedSection& s) { return value <= s.start; });
                while (at != decoded.begin()) {
                    --at;
                    if (at->end <= start) break;
                    if (found == nullptr) found = &*at;
                }
                ++sections;
                const bool isLong = bits.size() >= kLongSectionBits;
                longSections += isLong ? 1 : 0;
                if (found != nullptr && found->bits == bits) {
                    ++same;
                    longSame += isLong ? 1 : 0;
                    continue;
                }
                const bool hidden = found != nullptr && end < static_cast<int64_t>(capture.size()) &&
                                    FitsBit(static_cast<uint8_t>(capture[static_cast<size_t>(end)]), *found) &&
                                    found->bits.compare(0, bits.size(), bits) == 0;
                if (hidden) {
                    ++wrapHidden;
                    continue;
                }
                ++differing;
                if (!isLong) continue;
                ++longDiffering;
                if (longDiffering <= 10) {
                    examples += "  " + signal.name + " at " + std::to_string(start - offset) + "\n    expected " +
                                bits + "\n    read     " + (found != nullptr ? found->bits : "(none)") + "\n";
                }
            }
        }
    }
    std::printf("corpus messages through the program: %lld sections, %lld with the same bits, %lld running on "
                "into a gap that wrapped to a bit, %lld differing;\n  of %lld bits or more: %lld sections, %lld "
                "with the same bits, %lld differing\n%s",
                static_cast<long long>(sections), static_cast<long long>(same), static_cast<long long>(wrapHidden),
                static_cast<long long>(differing), static_cast<long long>(kLongSectionBits),
                static_cast<long long>(longSections), static_cast<long long>(longSame),
                static_cast<long long>(longDiffering), examples.c_str());
    EXPECT_EQ(longDiffering, 0);
    // Short sections include three-level trains and runs of one period
    // that two readings may take differently; most agree all the same.
    EXPECT_GE((same + wrapHidden) * 100, sections * kShortSectionAgreementPercent);
}

// --diff through the whole program on the presses of one air-conditioner
// remote (its distinct signals in file order): the presses make one shape,
// the bits that change are those that change in the independent decode's
// messages of that shape, and the closure found binds every press.
namespace {

struct DiffCase {
    const char* file;
    std::vector<size_t> sectionBits;  // the shape
    int messages;
    std::vector<std::string> checksums;  // one line per closed section
};

const DiffCase kDiffCases[] = {
    {"ACs/Panasonic/Panasonic_CS-E9HKR.ir", {64, 152}, 6,
     {"checksum 1: last byte: sum of bytes mod 256, lsb first", "checksum 2: last byte: sum of bytes mod 256, lsb first"}},
    {"ACs/Daikin/Daikin_ARC480A53.ir", {152}, 17, {"checksum 1: last byte: sum of bytes mod 256, lsb first"}},
    {"ACs/Electrolux/Electrol_ESV09CRO_B2I.ir", {112}, 17, {"checksum 1: last byte: sum of bytes mod 256, msb first"}},
    {"ACs/Hitachi/Hitach_RAK-18QH8.ir", {296}, 6, {"checksum 1: last byte: sum of bytes mod 256, negated, lsb first"}},
    {"ACs/Chigo/Chigo_KRF-51G_79F.ir", {96}, 24, {"checksum 1: last byte: xor of bytes mod 256, lsb first"}},
    {"ACs/Sharp/Sharp_AH_X9VEW_AC.ir", {104}, 12, {"checksum 1: last nibble: xor of nibbles mod 16, lsb first"}},
};

}  // namespace

TEST(AnalyzeCorpus, DiffFindsTheChangingBitsAndTheClosureOfOneRemote)
{
    std::vector<Signal> signals;
    std::string capture;
    if (!LoadCorpus(&signals, &capture)) GTEST_SKIP() << "no corpus at " << CorpusPath() << " (it sits beside the clone in CI)";
    for (const DiffCase& row : kDiffCases) {
        SCOPED_TRACE(row.file);
        std::string presses;
        std::vector<std::vector<std::string>> expectedBits(row.sectionBits.size());
        for (size_t s = 0; s < signals.size(); ++s) {
            const Signal& signal = signals[s];
            if (signal.repeated || signal.name.compare(0, std::strlen(row.file) + 1, std::string(row.file) + " ") != 0) continue;
            const size_t end = s + 1 < signals.size() ? signals[s + 1].offset : capture.size();
            presses += capture.substr(signal.offset, end - signal.offset);
            for (const JsonValue& message : signal.messages) {
                const std::vector<JsonValue>& sections = FindMember(message, "sections")->items;
                bool sameShape = sections.size() == row.sectionBits.size();
                for (size_t k = 0; sameShape && k < sections.size(); ++k) {
                    sameShape = TextOf(sections[k], "bitstring").size() == row.sectionBits[k];
                }
                for (size_t k = 0; sameShape && k < sections.size(); ++k) {
                    expectedBits[k].push_back(TextOf(sections[k], "bitstring"));
                }
            }
        }
        ASSERT_EQ(expectedBits[0].size(), static_cast<size_t>(row.messages));

        const ProgramResult run = RunAnalyze({"--diff", "-"}, presses);
        ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.errors;
        std::string shape = "shape: ";
        for (size_t k = 0; k < row.sectionBits.size(); ++k) shape += (k > 0 ? " + " : "") + std::to_string(row.sectionBits[k]);
        shape += " bits, " + std::to_string(row.messages) + " messages";
        const size_t begin = run.output.find(shape);
        ASSERT_NE(begin, std::string::npos) << run.output;
        const size_t next = run.output.find("shape: ", begin + 1);
        const std::string block = run.output.substr(begin, next == std::string::npos ? std::string::npos : next - begin);
        EXPECT_NE(block.find('*'), std::string::npos) << "the bytes that differ are marked\n" << block;
        for (size_t k = 0; k < row.sectionBits.size(); ++k) {
            const std::string label = row.sectionBits.size() == 1 ? "  bits that change: "
                                                                  : "  bits that change in section " + std::to_string(k + 1) + ": ";
            EXPECT_NE(block.find("\n" + label + ChangingBitRanges(expectedBits[k]) + "\n"), std::string::npos) << block;
        }
        for (const std::string& checksum : row.checksums) {
            EXPECT_NE(block.find("\n  " + checksum + "\n"), std::string::npos) << block;
        }
    }
}
