// One read of the receiver, as the monitor loop and irtick-analyze's live
// run make it.

#include "link/receiver_port.h"

unsigned ReadReceiver(unsigned char* buffer)
{
    DWORD byteCount = 0;
    // A failed read counts as a read of no bytes, whatever it left in the
    // count.
    if (!ReadSerialDevice(receiverPort, buffer, kReadBufferSize, &byteCount, nullptr)) return 0;
    // Never more than was asked for, whatever the device claims.
    if (byteCount > kReadBufferSize) return kReadBufferSize;
    return byteCount;
}
