// The serial link to the infrared receiver.
#pragma once

#include "link/device_path_prefix.h"  // put in front of every port name
#include "link/serial_services.h"  // the serial services, by the project's names

// The open serial device, or null while no port is open.
extern HANDLE receiverPort;

// Sets the fields of the receiver's line in a record read from the device:
// 57600 baud, 8N1, no flow control of any kind, no character processing,
// DTR and RTS moved only on request.  Every other field stays as read.
void SetReceiverLine(DCB& dcb);

// Sets the three read time-outs in a record read from the device: a read
// of N bytes returns at N bytes, once more than kReadGapMilliseconds pass
// after a byte, or ReadTotalMilliseconds(N) after it began.  The write
// time-outs stay as read.
void SetReceiverReadTimeouts(COMMTIMEOUTS& timeouts);

// Reads the open device's line settings and time-outs, sets the receiver's
// (SetReceiverLine, SetReceiverReadTimeouts) and writes them back, then
// asks for no line events.  The outcomes are not examined.
void ApplyReceiverSettings(HANDLE port);

// The read time-outs.  The gap is longer than any interval inside a frame
// (the counter wraps after 16.4 ms), so a read that ends at it has found
// the line silent: a pause.
constexpr unsigned kReadGapMilliseconds = 20;
constexpr unsigned kReadMillisecondsPerByte = 2;
constexpr unsigned kReadBaseMilliseconds = 100;

constexpr unsigned ReadTotalMilliseconds(unsigned byteCount)
{
    return kReadMillisecondsPerByte * byteCount + kReadBaseMilliseconds;
}

// Opens the port exclusively, sets 57600 8N1 raw with the read time-outs,
// holds RTS and DTR low for 500 ms, then raises RTS and after it DTR.
// Gives 0 on success; 1 after printing the open-error message.
int OpenReceiverPort(const char* portName);

// Lowers DTR, then RTS, closes the device and clears receiverPort.
void CloseReceiverPort();

// Largest number of bytes one read of the receiver asks for.
constexpr unsigned kReadBufferSize = 16;

// Reads the receiver once into buffer (room for kReadBufferSize bytes),
// under the read time-outs: gives the number of bytes that came, 0 to
// kReadBufferSize.  A failed read counts as a read of no bytes.
// receiverPort must hold the open device.
unsigned ReadReceiver(unsigned char* buffer);
