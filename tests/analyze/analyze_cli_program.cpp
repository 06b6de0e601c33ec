/*
 * Runs the built irtick-analyze and irtick-sim as child processes under the shared timeout, and
 * turns the analyzer's JSON Lines output back into text that tests can compare. MakeCapture
 * creates an empty file and lets irtick-sim write into it through --port. It then reads the file
 * back as the capture bytes. ParseFrames keeps the objects whose type is "frame", and optionally
 * those whose type is "summary". DescribePresses turns each frame into one line, so decoded
 * presses from different captures compare with plain string equality.
 */
#include "analyze_cli_program.h"

#include <gtest/gtest.h>

#include "files.h"

ProgramResult RunAnalyze(const std::vector<std::string>& arguments, const std::string& input)
{
    return RunProgram(ANALYZE_CLI_PATH, arguments, input, kProgramTimeoutMs);
}

std::string MakeCapture(const std::string& directory, const std::vector<std::string>& items,
                        int jitterPercent, uint32_t seed)
{
    // The counter is shared by every call in the test program and is never reset. Each capture
    // therefore gets its own name (sim1.bin, sim2.bin, ...), even when two tests use the same
    // directory.
    static int captureNumber = 0;
    const std::string path = directory + "/sim" + std::to_string(++captureNumber) + ".bin";
    // --port writes into an existing file from its start.
    if (!WriteFile(path, "")) {
        ADD_FAILURE() << "cannot make " << path;
        return std::string();
    }
    std::vector<std::string> arguments = {"--fast", "--port", path,
                                          "--jitter", std::to_string(jitterPercent),
                                          "--seed", std::to_string(seed)};
    arguments.insert(arguments.end(), items.begin(), items.end());
    const ProgramResult sim = RunProgram(IRTICK_SIM_PATH, arguments, "", kProgramTimeoutMs);
    // A signal and a nonzero status both count as failure. The empty string returned then is what
    // callers check with ASSERT_FALSE(capture.empty()).
    if (!sim.exited || sim.exitStatus != 0) {
        ADD_FAILURE() << "irtick-sim failed: " << sim.errors;
        return std::string();
    }
    return ReadFileBytes(path);
}

namespace {

// Each field comes back as text, so absent, null and numeric values can be told apart in one
// string. A missing key gives "(missing)", JSON null gives "null", a number keeps its printed
// text, a string its content, and any other kind gives "(other)".
std::string FieldText(const JsonValue& object, const char* key)
{
    const JsonValue* value = FindMember(object, key);
    if (value == nullptr) return "(missing)";
    switch (value->kind) {
        case JsonNull: return "null";
        case JsonNumber: return value->numberText;
        case JsonString: return value->text;
        default: return "(other)";
    }
}

}  // namespace

std::vector<ParsedFrame> ParseFrames(const std::string& output, std::vector<JsonValue>* summaries)
{
    std::vector<ParsedFrame> frames;
    for (const JsonValue& object : ParseJsonLines(output)) {
        const std::string type = FieldText(object, "type");
        // Summaries are collected before the type check below. They are never also turned into
        // frames, and objects of any other type, such as unknown runs, are dropped.
        if (type == "summary" && summaries != nullptr) summaries->push_back(object);
        if (type != "frame") continue;
        ParsedFrame frame;
        frame.protocol = FieldText(object, "protocol");
        frame.bits = FieldText(object, "bits");
        frame.data = FieldText(object, "data");
        frame.address = FieldText(object, "address");
        frame.command = FieldText(object, "command");
        frame.repeats = FieldText(object, "repeats");
        frame.toggle = FieldText(object, "toggle");
        frame.start = FieldText(object, "start");
        // errorPercent stays 0 when error_pct is absent. It is read as a number rather than text
        // so that tests can compare it against a bound.
        const JsonValue* error = FindMember(object, "error_pct");
        if (error != nullptr) frame.errorPercent = error->number;
        frames.push_back(frame);
    }
    return frames;
}

std::vector<std::string> DescribePresses(const std::vector<ParsedFrame>& frames)
{
    std::vector<std::string> presses;
    for (const ParsedFrame& frame : frames) {
        // Start offset and error are left out, so the same press decoded from differently timed
        // captures gives the same line. For example, address 0, command 69, data BA45FF00, repeats
        // 2 and toggle null give "NEC 0/69 BA45FF00 r2 tnull".
        presses.push_back(frame.protocol + " " + frame.address + "/" + frame.command + " " +
                          frame.data + " r" + frame.repeats + " t" + frame.toggle);
    }
    return presses;
}
