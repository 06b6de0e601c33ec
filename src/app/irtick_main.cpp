// The run from the command line to the exit status.

#include "app/irtick_main.h"

#include "app/monitor_loop.h"
#include "console/console.h"
#include "app/run_options.h"
#include "link/receiver_port.h"

const char kIrtickUsage[] =
    "Usage: irtick [-pPORT | COMn | PATH] [-t] [-r] [-a] [-n] [-s12 | -s15 | -s20]\n"
    "\n"
    "Powers up the infrared receiver on a serial port (RTS and DTR) and prints\n"
    "every burst-to-burst interval it sends, in ticks of 64 us.\n"
    "\n"
    "Options (one letter after - or /, in either case, the value attached):\n"
    "  -pPORT   the port to open (default COM1; COM1 is /dev/ttyS0 on Linux)\n"
    "  COMn     a bare argument starting with COM names the port too; on Linux\n"
    "           so does a path: /dev/ttyUSB0, ./capture.bin, /home/me/remote.bin\n"
    "  -t       microseconds instead of ticks\n"
    "  -r       no wrap correction (bytes 0, 1, 2 stay 0, 1, 2)\n"
    "  -a       print the received bytes as characters (for recording: -a > FILE)\n"
    "  -n       decode NEC frames\n"
    "  -s12, -s15, -s20  decode Sony frames of that many bits\n"
    "  --help, --version  print this text or the version; nothing is opened\n"
    "Other arguments are ignored.\n"
    "\n"
    "Keys: Enter adds an empty line, Space a line break, any other key powers\n"
    "the receiver down and ends the run.\n"
    "\n"
    "Exit status: 0 after a key ended the run, 255 (-1 on Windows) when the\n"
    "port cannot be opened.  The manual: man irtick (on Windows man\\irtick.txt beside\n"
    "irtick.exe).\n";

namespace {
constexpr int kStatusQuitByKey = 0;
// POSIX keeps only the low eight bits of an exit status, so -1 shows there as 255, as the usage
// text says.
constexpr int kStatusOpenFailed = -1;
// Equal to kStatusQuitByKey, so the exit status alone cannot tell --help or --version from a run
// that a key ended.
constexpr int kStatusInformation = 0;
}  // namespace

int RunIrtick(int argumentCount, const char* const* argumentTexts)
{
    // Checked before any parsing or opening, so --help beside any port name still opens nothing;
    // the first of the two found decides.
    switch (FindInformationRequest(argumentCount, argumentTexts)) {
        case kHelpRequest: PrintText("%s", kIrtickUsage); return kStatusInformation;
        case kVersionRequest: PrintText("irtick %s\n", IRTICK_VERSION); return kStatusInformation;
        default: break;
    }
    // Parsing never fails: unknown arguments are skipped, so every run without an information
    // request goes on to the open.
    const RunOptions options = ParseRunOptions(argumentCount, argumentTexts);
    // A failed open has printed its own message; nothing else happens.
    if (OpenReceiverPort(options.portName.c_str()) != 0) return kStatusOpenFailed;
    // Returns only after a key other than Enter or Space, having closed the port itself, so
    // nothing is closed here.
    RunMonitor(options);
    return kStatusQuitByKey;
}
