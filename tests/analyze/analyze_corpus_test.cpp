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
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "analyze_cli_program.h"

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

struct FamilyCount {
    int64_t frames = 0;
    int64_t agreeing = 0;
};

}  // namespace

TEST(AnalyzeCorpus, FamiliesAgreeWithTheIndependentDecodeAndNoCodeIsInvented)
{
    std::ifstream file(CorpusPath());
    if (!file) GTEST_SKIP() << "no corpus at " << CorpusPath() << " (it sits beside the clone in CI)";

    std::vector<Signal> signals;
    std::string capture;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty()) continue;
        JsonValue object;
        std::string problem;
        ASSERT_TRUE(ParseJson(line, &object, &problem)) << problem;
        const std::string bytes = HexBytes(TextOf(object, "bytes"));
        Signal signal;
        signal.name = TextOf(object, "file") + " " + TextOf(object, "button");
        signal.offset = capture.size();
        capture += bytes;
        // A line that repeats an earlier recording counts once.
        const JsonValue* sameAs = FindMember(object, "same_as");
        signal.repeated = sameAs != nullptr && sameAs->kind != JsonNull;
        const JsonValue* frames = FindMember(object, "frames");
        if (frames != nullptr) signal.frames = frames->items;
        signals.push_back(signal);
    }
    ASSERT_FALSE(signals.empty());

    const ProgramResult run = RunAnalyze({"--json", "-"}, capture);
    ASSERT_TRUE(run.exited && run.exitStatus == 0) << run.errors;
    // The decoded frames, each with the signal it starts in.
    std::vector<size_t> offsets;
    for (const Signal& signal : signals) offsets.push_back(signal.offset);
    std::map<size_t, std::vector<JsonValue>> decodedBySignal;
    for (const JsonValue& object : ParseJsonLines(run.output)) {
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
