// irtick: a console monitor for an infrared remote-control receiver on a
// serial port.

#include "console/console.h"
#include "app/irtick_main.h"
#include "app/run_options.h"

int main(int argc, char** argv)
{
    // The keyboard is made ready before the port is opened, so keys typed
    // during the receiver's power-up pause are neither echoed nor lost.
    // --help and --version open nothing, not even the terminal.
    if (FindInformationRequest(argc, argv) == kNoInformationRequest) PrepareConsole();
    const int status = RunIrtick(argc, argv);
    RestoreConsole();
    return status;
}
