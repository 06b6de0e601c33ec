// irtick-analyze: which remote is this?  Decodes the receiver's byte stream
// from capture files or a live port and shows the presses, as text, JSON
// Lines, an irtick-sim script or an interval histogram.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analyze_input.h"
#include "analyze_learn.h"
#include "analyze_live.h"
#include "analyze_options.h"
#include "analyze_report.h"
#include "analyze_terminal.h"

namespace {

constexpr int kStatusDone = 0;
constexpr int kStatusOutputFailed = 1;
constexpr int kStatusBadUsage = 2;
constexpr char kProgramName[] = "irtick-analyze";

// --export: the codes to standard output or -o's file; the file is left
// alone when a capture could not be read.
int WriteExport(const AnalyzeOptions& options, const AnalyzeReport& report,
                const std::vector<RemoteButton>& names, int status)
{
    std::vector<std::string> warnings;
    const std::string text = FormatExport(options.exportFormat, report.exportItems, names, &warnings);
    for (const std::string& warning : warnings) {
        std::fprintf(stderr, "%s: warning: %s\n", kProgramName, warning.c_str());
    }
    if (options.outputPath.empty()) {
        std::fputs(text.c_str(), stdout);  // its failures: FinishStandardOutput
        return status;
    }
    if (status != kStatusDone) {
        std::fprintf(stderr, "%s: %s not written\n", kProgramName, options.outputPath.c_str());
        return status;
    }
    std::string message;
    if (WriteFileInPlace(options.outputPath, text, &message) != 0) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
        return kStatusOutputFailed;
    }
    return status;
}

// Standard output is written in full: a write that failed on the way (a
// full disk, /dev/full) or in the final flush must not end the run as a
// success.  Gives the status to end with: `status`, or kStatusOutputFailed
// after saying so on standard error when it would otherwise be 0.
// `earlierError`: the errno of a failure seen before, 0 if none is known.
int FinishStandardOutput(int status, int earlierError = 0)
{
    errno = 0;
    const bool flushFailed = std::fflush(stdout) != 0;
    const int flushError = flushFailed ? errno : 0;
    if (!flushFailed && !std::ferror(stdout)) return status;
    const int error = earlierError != 0 ? earlierError : flushError;
    std::fprintf(stderr, "%s: cannot write standard output: %s\n", kProgramName,
                 error != 0 ? std::strerror(error) : "write error");
    return status == kStatusDone ? kStatusOutputFailed : status;
}

// The errno of the first failed write to standard output, taken right
// after the step that failed (each capture ends with a flush).
void NoteOutputError(int* firstError)
{
    if (*firstError == 0 && std::ferror(stdout)) *firstError = errno;
}

// A capture that cannot be opened or read: the message on standard error,
// after what was printed about the capture so far, and with --json an
// error object in the output too, so that summaries still match files.
void ReportUnreadableCapture(const AnalyzeReport& report, const std::string& capture,
                             const std::string& reason)
{
    const bool standardInput = capture == kStandardInputName;
    if (report.form == AnalyzeJsonForm) PrintJsonError(report.out, capture, reason);
    std::fflush(report.out);
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName,
                 standardInput ? kStandardInputTitle : EscapeFileName(capture).c_str(),
                 reason.c_str());
}

// Closes the --html file; a failed write or close is the run's failure.
int FinishHtmlFile(AnalyzeReport* report, bool htmlToFile, const std::string& path, int status)
{
    if (!htmlToFile) return status;
    const bool failed = std::ferror(report->out) != 0;
    if (std::fclose(report->out) != 0 || failed) {
        std::fprintf(stderr, "%s: %s: %s\n", kProgramName, EscapeFileName(path).c_str(), std::strerror(errno));
        return kStatusOutputFailed;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv)
{
    // Before anything is opened: a capture or the --save file must not
    // take the number of a closed standard output.
    FillClosedStandardDescriptors();

    AnalyzeOptions options;
    std::string message;
    switch (ParseAnalyzeOptions(argc, argv, &options, &message)) {
        case AnalyzeParseHelp:
            std::fputs(kAnalyzeUsage, stdout);
            return FinishStandardOutput(kStatusDone);
        case AnalyzeParseVersion:
            std::printf("%s %s\n", kProgramName, IRTICK_ANALYZE_VERSION);
            return FinishStandardOutput(kStatusDone);
        case AnalyzeParseBad:
            std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", kProgramName,
                         message.c_str(), kProgramName);
            return kStatusBadUsage;
        default: break;
    }

    AnalyzeReport report;
    report.form = options.form;
    report.out = stdout;
    // Remote files are read before any port is opened or capture read.
    std::vector<RemoteButton> names;
    if ((!options.remotePath.empty() &&
         LoadRemoteButtons(options.remotePath, &report.buttons, &message) != 0) ||
        (!options.namesPath.empty() && LoadRemoteButtons(options.namesPath, &names, &message) != 0)) {
        std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
        return kStatusBadUsage;
    }
    if (!options.learnPath.empty()) return FinishStandardOutput(RunLearning(options));
    // --html FILE: the page goes there, created or replaced.
    const bool htmlToFile = options.form == AnalyzeHtmlForm && options.htmlPath != "-";
    if (htmlToFile) {
        report.out = std::fopen(options.htmlPath.c_str(), "wb");
        if (report.out == nullptr) {
            std::fprintf(stderr, "%s: %s: %s\n", kProgramName, EscapeFileName(options.htmlPath).c_str(),
                         std::strerror(errno));
            return kStatusOutputFailed;
        }
    }
    if (options.form == AnalyzeHtmlForm) {
        BeginHtmlPage(report.out, options.portName.empty() ? options.captures
                                                           : std::vector<std::string>{options.portName});
    }
    if (!options.portName.empty()) {
        // The live run ends the report (the page's end) itself.
        const int liveStatus = RunLiveAnalysis(options, &report);
        return FinishStandardOutput(FinishHtmlFile(&report, htmlToFile, options.htmlPath, liveStatus));
    }

    // Every capture is analysed, also after one that cannot be read.
    int status = kStatusDone;
    int outputError = 0;
    for (const std::string& capture : options.captures) {
        // On a terminal nobody types a capture: say what the wait is for.
        if (capture == kStandardInputName && IsStandardInputTerminal()) {
            std::fprintf(stderr, "%s: reading a capture from standard input; %s ends it\n",
                         kProgramName, kEndOfInputKeys);
        }
        const int result = AnalyzeCapture(capture, options.undoCrlf, &report, &message);
        NoteOutputError(&outputError);
        if (result != 0) {
            ReportUnreadableCapture(report, capture, message);
            status = kStatusBadUsage;
        }
    }
    EndReport(&report);
    if (options.form == AnalyzeExportForm) status = WriteExport(options, report, names, status);
    NoteOutputError(&outputError);
    return FinishStandardOutput(FinishHtmlFile(&report, htmlToFile, options.htmlPath, status),
                                outputError);
}
