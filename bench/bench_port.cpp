// Opening a benchmark port the way the receiver port opens its device.

#include "bench_port.h"

HANDLE OpenBenchPort(const std::string& path)
{
    HANDLE port = OpenSerialDevice(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                   OPEN_EXISTING, 0, nullptr);
    if (port != INVALID_HANDLE_VALUE) ApplyReceiverSettings(port);
    return port;
}
