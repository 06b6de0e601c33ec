/*
 * Fills AnalyzeOptions from the command line with getopt_long and reports the first problem as a
 * one-line message. Options that choose an output form are looked up in kFormOptions so that two
 * different forms can be rejected. Every other option sets one field, and -h or --version ends
 * parsing at once. After the loop, the parser checks for empty values, turns the remaining
 * arguments into capture operands (standard input by default), and runs FindConflict over the
 * finished options.
 */
#include "analyze_options.h"

#include <getopt.h>

#include <cctype>

#include "analyze_remote.h"

const char kAnalyzeUsage[] =
    "Usage: irtick-analyze [OPTIONS] [CAPTURE...]\n"
    "       irtick-analyze -p PORT [--save FILE] [OPTIONS]\n"
    "\n"
    "Decodes an infrared receiver's byte stream (one byte per burst-to-burst\n"
    "interval, ticks of 64 us, modulo 256): NEC, Samsung32, JVC, LG, Kaseikyo,\n"
    "Sharp, Sony, RC5 and RC6.  Reads capture files (as irtick -a writes them;\n"
    "- is standard input, also when no CAPTURE is given) or, with -p, a live\n"
    "receiver until any key or Ctrl+C.\n"
    "\n"
    "Options:\n"
    "  --json          JSON Lines: frame, message, unknown and summary objects\n"
    "  --sim           an irtick-sim script that replays the presses\n"
    "  --histogram     the intervals as a histogram\n"
    "  --diff          the long messages of each shape side by side, the\n"
    "                  bytes and bits that change, the checksum that holds\n"
    "  --html FILE     one HTML page with a timing diagram of every press,\n"
    "                  the summary and the histogram (- : standard output)\n"
    "  --crlf          the capture went through a Windows text stream:\n"
    "                  every 13 10 pair is read as 10\n"
    "  -p, --port PORT read the receiver on PORT (COMn, /dev/ttyUSB0, ...)\n"
    "      --save FILE with -p: append every received byte to FILE\n"
    "  --remote FILE   name each press that is a button of the remote file FILE\n"
    "  --export FORMAT write the distinct codes as ir (remote file), lircd,\n"
    "                  pronto or csv, named code_1, code_2, ... or by --names\n"
    "      --names FILE  with --export: names from the buttons of a remote file\n"
    "  -o FILE         with --export: write to FILE, not standard output\n"
    "  --learn FILE    with -p: ask for button names, learn each button and add\n"
    "                  it to the remote file FILE (rewritten after each one)\n"
    "  -h, --help      print this text\n"
    "  --version       print the version\n"
    "\n"
    "Exit status: 0 when every input could be read, 2 for a bad option or an\n"
    "input that cannot be read or opened.\n";

namespace {

// The codes start at 256 so none can equal a short option letter or the '?' and ':' that
// getopt_long returns.
enum LongOnlyOption : int {
    kOptionJson = 256,
    kOptionSim,
    kOptionHistogram,
    kOptionDiff,
    kOptionHtml,
    kOptionCrlf,
    kOptionSave,
    kOptionVersion,
    kOptionRemote,
    kOptionExport,
    kOptionNames,
    kOptionLearn,
};

// The leading ':' makes a missing value its own case.
constexpr char kShortOptions[] = ":hp:o:";

// Each flag is nullptr, so getopt_long returns val itself. The all-zero last entry ends the table;
// DescribeBadOption skips it by its null name.
const option kLongOptions[] = {
    {"json", no_argument, nullptr, kOptionJson},
    {"sim", no_argument, nullptr, kOptionSim},
    {"histogram", no_argument, nullptr, kOptionHistogram},
    {"diff", no_argument, nullptr, kOptionDiff},
    {"html", required_argument, nullptr, kOptionHtml},
    {"crlf", no_argument, nullptr, kOptionCrlf},
    {"port", required_argument, nullptr, 'p'},
    {"save", required_argument, nullptr, kOptionSave},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, kOptionVersion},
    {"remote", required_argument, nullptr, kOptionRemote},
    {"export", required_argument, nullptr, kOptionExport},
    {"names", required_argument, nullptr, kOptionNames},
    {"output", required_argument, nullptr, 'o'},
    {"learn", required_argument, nullptr, kOptionLearn},
    {nullptr, 0, nullptr, 0},
};

// Links an option code to the AnalyzeForm it selects and to the spelling used in the "exclude each
// other" message.
struct FormOption {
    int code;
    int32_t form;
    const char* name;
};

const FormOption kFormOptions[] = {
    {kOptionJson, AnalyzeJsonForm, "--json"},
    {kOptionSim, AnalyzeSimForm, "--sim"},
    {kOptionHistogram, AnalyzeHistogramForm, "--histogram"},
    {kOptionDiff, AnalyzeDiffForm, "--diff"},
    {kOptionExport, AnalyzeExportForm, "--export"},
    {kOptionHtml, AnalyzeHtmlForm, "--html"},
};

// nullptr means the code chooses no form, and the parser falls through to its switch.
const FormOption* FindFormOption(int code)
{
    for (const FormOption& form : kFormOptions) {
        if (form.code == code) return &form;
    }
    return nullptr;
}

// getopt_long has just refused the argument `given`: ':' a missing value,
// '?' an unknown option (optopt holds a short option's letter).
std::string DescribeBadOption(int code, const char* given)
{
    // given is the argument as typed: "--html" as the last argument yields "option --html needs a
    // value".
    if (code == ':') return std::string("option ") + given + " needs a value";
    // For a long option optopt is 0 or the option's code, not a letter;
    // the code of an option without a value means it was given one.
    for (const option& known : kLongOptions) {
        // For example, "--help=x" leaves optopt as 'h', which matches the help entry and gives
        // "option --help takes no value". Options that take values are skipped, so their codes
        // never produce this message.
        if (known.name != nullptr && known.val == optopt && known.has_arg == no_argument) {
            return std::string("option --") + known.name + " takes no value";
        }
    }
    // The range check comes before isalnum because isalnum is undefined outside unsigned char. An
    // unknown long option (optopt 0) falls through to the typed text, so "--foo" gives "unknown
    // option --foo" and "-x" gives "unknown option -x".
    const bool shortOption = optopt > 0 && optopt < 128 && std::isalnum(optopt);
    if (shortOption) return std::string("unknown option -") + static_cast<char>(optopt);
    return std::string("unknown option ") + given;
}

// The combinations that make no sense; the first that applies is reported.
const char* FindConflict(const AnalyzeOptions& options)
{
    // A port name set here is never empty, because the parser rejects an empty -p first. The
    // checks run in order: "-p COM3 --export csv" stops at the fourth check, the one about
    // --export.
    const bool live = !options.portName.empty();
    if (live && !options.captures.empty()) return "--port reads the receiver, not capture files";
    if (!live && !options.savePath.empty()) return "--save needs --port";
    if (live && options.undoCrlf) return "--crlf applies to capture files, not to --port";
    const bool exporting = options.form == AnalyzeExportForm;
    if (exporting && live) return "--export reads capture files, not --port";
    if (!exporting && !options.namesPath.empty()) return "--names needs --export";
    if (!exporting && !options.outputPath.empty()) return "-o needs --export";
    if (!options.learnPath.empty() && !live) return "--learn needs --port";
    // --learn works only with the default text form, so any form option alongside it is refused.
    if (!options.learnPath.empty() && options.form != AnalyzeTextForm) {
        return "--learn shows no other form";
    }
    return nullptr;
}

}  // namespace

int32_t ParseAnalyzeOptions(int argc, char** argv, AnalyzeOptions* options,
                            std::string* message)
{
    *options = AnalyzeOptions();
    const FormOption* chosenForm = nullptr;
    bool portGiven = false;
    optind = 1;
    // With opterr at 0, getopt_long prints nothing, and bad input reaches the default case below.
    opterr = 0;  // the messages are ours, with the program's name
    for (;;) {
        const int code = getopt_long(argc, argv, kShortOptions, kLongOptions, nullptr);
        if (code == -1) break;
        if (const FormOption* form = FindFormOption(code)) {
            // Repeating the same form is accepted, and "--export csv --export ir" keeps the last
            // format. A different form fails: "--json --sim" gives "--json and --sim exclude each
            // other".
            if (chosenForm != nullptr && chosenForm != form) {
                *message = std::string(chosenForm->name) + " and " + form->name +
                           " exclude each other";
                return AnalyzeParseBad;
            }
            chosenForm = form;
            options->form = form->form;
            if (code == kOptionExport && ParseExportFormat(optarg, &options->exportFormat) != 0) {
                *message = std::string("--export: unknown format '") + optarg +
                           "' (ir, lircd, pronto or csv)";
                return AnalyzeParseBad;
            }
            // The path stays empty for --html "", which the check after the loop rejects.
            if (code == kOptionHtml) options->htmlPath = optarg;
            continue;
        }
        switch (code) {
            case kOptionCrlf: options->undoCrlf = true; break;
            case 'p':
                portGiven = true;
                options->portName = optarg;
                break;
            case kOptionSave: options->savePath = optarg; break;
            case kOptionRemote: options->remotePath = optarg; break;
            case kOptionNames: options->namesPath = optarg; break;
            case 'o': options->outputPath = optarg; break;
            case kOptionLearn: options->learnPath = optarg; break;
            case 'h': return AnalyzeParseHelp;
            case kOptionVersion: return AnalyzeParseVersion;
            default:
                *message = DescribeBadOption(code, argv[optind - 1]);
                return AnalyzeParseBad;
        }
    }
    if (options->form == AnalyzeHtmlForm && options->htmlPath.empty()) {
        *message = "--html needs a file name (- for standard output)";
        return AnalyzeParseBad;
    }
    // "-p ''" sets portGiven but leaves portName empty. Without this check, FindConflict would
    // treat the run as reading captures.
    if (portGiven && options->portName.empty()) {
        *message = "--port needs a port name";
        return AnalyzeParseBad;
    }
    // Once getopt_long returns -1, argv[optind ..] are the operands.
    for (int index = optind; index < argc; ++index) options->captures.push_back(argv[index]);
    // With no operands and no port, standard input is read. With a port, captures stays empty.
    if (!portGiven && options->captures.empty()) options->captures.push_back("-");
    // The conflicts are checked only after all fields are known, since options such as --save and
    // -p can come in either order.
    if (const char* conflict = FindConflict(*options)) {
        *message = conflict;
        return AnalyzeParseBad;
    }
    return AnalyzeParseRun;
}
