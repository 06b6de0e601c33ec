// The types and constants of the serial services, for POSIX systems.
//
// The serial services (link/serial_services.h) take the Win32 records and
// values, as the receiver port fills them.  This header gives those types
// on Linux; the services themselves are built on open(), termios, ioctl()
// and poll() in this folder's serial_*.cpp files and do what the receiver
// port expects of each Win32 call.  Only what irtick uses is here.
#pragma once

#include <cstdint>

typedef void* HANDLE;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int BOOL;
typedef const char* LPCSTR;
typedef uint64_t ULONGLONG;

#define INVALID_HANDLE_VALUE (reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)))

constexpr DWORD MAXDWORD = 0xFFFFFFFFu;

// OpenSerialDevice arguments.
constexpr DWORD GENERIC_READ = 0x80000000u;
constexpr DWORD GENERIC_WRITE = 0x40000000u;
constexpr DWORD OPEN_EXISTING = 3;

// DCB values of the receiver's line, the only one SetSerialState makes.
constexpr BYTE NOPARITY = 0;
constexpr BYTE ONESTOPBIT = 0;
constexpr DWORD DTR_CONTROL_DISABLE = 0;
constexpr DWORD RTS_CONTROL_DISABLE = 0;

// EscapeSerialFunction requests.
constexpr DWORD SETRTS = 3;
constexpr DWORD CLRRTS = 4;
constexpr DWORD SETDTR = 5;
constexpr DWORD CLRDTR = 6;

// Line settings, with the Win32 field names and layout.
struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};

// Read and write time-outs in milliseconds.
struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};

// What the POSIX layer makes of each serial service (link/serial_services.h):
// every one fails with EINVAL (FALSE, GetSerialError() == EINVAL) for a
// request beyond what the receiver port makes.
// - OpenSerialDevice opens an existing device or file: read and write
//   access, no sharing, OPEN_EXISTING, nothing else.  The name may carry
//   the "\\.\" device prefix; see MapDevicePath.  A terminal device is
//   taken for this process alone (flock and TIOCEXCL); the controlling
//   terminal is refused with EBUSY.  A regular file or a FIFO, a recorded
//   stream, is opened read-only and shared.
// - GetSerialState and SetSerialState (serial_line.cpp): only the
//   receiver's raw 57600 8N1 line without flow control, DTR and RTS
//   disabled (lowered), is made.
// - The read time-outs are kept per handle; an interval of MAXDWORD is
//   refused.  The write time-outs are kept but never apply: nothing is
//   written.
// - EscapeSerialFunction: SETRTS, CLRRTS, SETDTR and CLRDTR.
// - GetSerialError: the error code of the last failed call of this thread,
//   the errno of the step that failed.
// - ReadSerialDevice reads under the handle's time-outs; see serial_read.cpp.
// - ReadClockMilliseconds: the monotonic clock.
