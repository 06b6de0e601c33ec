// The remote file's reader over any text, and Pronto's over the same bytes.
// A file that reads is written out again; the written file must read, give
// the same signals (the same text when written once more), and every
// parsed value must lie within its protocol's field.  Errors and warnings
// must name a line of the input.

#include <cstdint>
#include <string>
#include <vector>

#include "remote/pronto.h"
#include "remote/remote_file.h"
#include "support/fuzz_input.h"

namespace {

int32_t CountLines(const uint8_t* data, size_t size) {
    int32_t lines = 1;
    for (size_t index = 0; index < size; index++) lines += data[index] == '\n' ? 1 : 0;
    return lines;
}

bool FitsBits(uint32_t value, int32_t bits) {
    return bits >= 32 || (value >> bits) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    std::vector<RemoteSignal> signals;
    std::vector<RemoteNote> warnings;
    RemoteNote error;
    const int32_t lines = CountLines(data, size);
    const int32_t result = ParseRemoteText(text, size, &signals, &warnings, &error);
    for (const RemoteNote& warning : warnings) {
        FuzzCheck(warning.line >= 1 && warning.line <= lines, "a warning names a line of the input");
    }
    if (result != 0) {
        FuzzCheck(error.line >= 1 && error.line <= lines, "the error names a line of the input");
        FuzzCheck(!error.text.empty(), "the error says what is wrong");
    } else {
        for (const RemoteSignal& signal : signals) {
            FuzzCheck(!signal.name.empty(), "every signal has a name");
            if (signal.type == RemoteParsedSignal) {
                FuzzCheck(FitsBits(signal.address, RemoteAddressBits(signal.protocol)) &&
                              FitsBits(signal.command, RemoteCommandBits(signal.protocol)),
                          "parsed values lie within their fields");
            } else {
                FuzzCheck(!signal.data.empty() && signal.frequency > 0, "raw signals have data");
            }
        }
        const std::string written = FormatRemoteFile(signals);
        std::vector<RemoteSignal> again;
        FuzzCheck(ParseRemoteText(written.data(), written.size(), &again, &warnings, &error) == 0,
                  "a written file reads");
        FuzzCheck(warnings.empty(), "a written file reads without warnings");
        FuzzCheck(again.size() == signals.size(), "a written file holds every signal");
        FuzzCheck(FormatRemoteFile(again) == written, "a written file reads back the same");
    }
    std::vector<uint32_t> durations;
    uint32_t carrier = 0;
    std::string problem;
    if (ParseProntoText(std::string(text, size), &durations, &carrier, &problem) == 0) {
        FuzzCheck(!durations.empty() && durations.size() % 2 == 0, "Pronto gives whole pairs");
        FuzzCheck(carrier > 0, "Pronto gives a carrier");
    } else {
        FuzzCheck(!problem.empty(), "a refused Pronto code says why");
    }
    return 0;
}
