// Opening, configuring, powering and closing the receiver's serial port.
// Written in the serial services (link/serial_services.h), the Win32 serial
// calls under the project's names: on Windows they are kernel32's, on other
// platforms the build supplies a layer that gives them the same effect.

#include "link/receiver_port.h"

#include <string>

#include "console/console.h"
#include "link/open_error_words.h"

HANDLE receiverPort = nullptr;

namespace {

// How long the receiver is left without supply before it is powered up,
// so that every run starts it from a clean reset.
constexpr DWORD kPowerOffPause = 500;

constexpr char kOpenErrorFormat[] = "Error opening port: %s (%i)\n";

}  // namespace

int OpenReceiverPort(const char* portName)
{
    const std::string devicePath = std::string(kDevicePathPrefix) + portName;

    receiverPort = OpenSerialDevice(devicePath.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (receiverPort == INVALID_HANDLE_VALUE) {
        const DWORD errorCode = GetSerialError();
        PrintText(kOpenErrorFormat, devicePath.c_str(), static_cast<int>(errorCode));
        // Standard output may be the file that records the run
        // (irtick -a > remote.bin), where nobody reads the line: it goes to
        // standard error as well, with the system's words and a hint.
        if (!IsStandardOutputInteractive()) {
            PrintErrorText(kOpenErrorFormat, devicePath.c_str(), static_cast<int>(errorCode));
            PrintErrorText("%s\n", DescribeOpenError(errorCode).c_str());
        }
        receiverPort = nullptr;
        return 1;
    }

    ApplyReceiverSettings(receiverPort);

    // RTS and DTR are low from SetSerialState on; the receiver gets its
    // supply back only after the pause, RTS first.
    PauseMilliseconds(kPowerOffPause);
    EscapeSerialFunction(receiverPort, SETRTS);
    EscapeSerialFunction(receiverPort, SETDTR);
    return 0;
}

void CloseReceiverPort()
{
    EscapeSerialFunction(receiverPort, CLRDTR);
    EscapeSerialFunction(receiverPort, CLRRTS);
    CloseSerialDevice(receiverPort);
    receiverPort = nullptr;
}
