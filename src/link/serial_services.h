// The serial services the receiver link is written in, by the project's own
// names.  Each does what the Win32 call named above it does, with the same
// arguments and the same contract: nonzero on success; 0 (or
// INVALID_HANDLE_VALUE) on failure, with the reason in GetSerialError.
//
// On Windows they forward to kernel32 (src/win32/serial_services.cpp); on
// POSIX systems the serial layer of src/posix gives them that effect with
// open(), termios, ioctl() and poll().  Tests link stand-ins of the same
// names in their place, on either platform (tests/fakes).
#pragma once

#include "serial_api.h"  // the platform's HANDLE, DWORD, DCB, COMMTIMEOUTS and constants

// CreateFileA: opens an existing device.
HANDLE OpenSerialDevice(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                        void* securityAttributes, DWORD creationDisposition,
                        DWORD flagsAndAttributes, HANDLE templateFile);
// GetCommState, SetCommState: the line settings.
BOOL GetSerialState(HANDLE file, DCB* dcb);
BOOL SetSerialState(HANDLE file, DCB* dcb);
// GetCommTimeouts, SetCommTimeouts: the read and write time-outs.
BOOL GetSerialTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
BOOL SetSerialTimeouts(HANDLE file, COMMTIMEOUTS* timeouts);
// SetCommMask: the line events monitored.
BOOL SetSerialEventMask(HANDLE file, DWORD eventMask);
// EscapeCommFunction: SETRTS, CLRRTS, SETDTR and CLRDTR.
BOOL EscapeSerialFunction(HANDLE file, DWORD function);
// CloseHandle on the device.
BOOL CloseSerialDevice(HANDLE object);
// GetLastError: the error code of this thread's last failed serial call.
DWORD GetSerialError();
// Sleep.
void PauseMilliseconds(DWORD milliseconds);
// GetTickCount64: milliseconds on a clock that only goes forward.
ULONGLONG ReadClockMilliseconds();
// ReadFile: a synchronous read under the handle's time-outs.
BOOL ReadSerialDevice(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
                      void* overlapped);
