// The serial services on Windows: kernel32's own calls.  The project calls
// them by its own names (link/serial_services.h) so that a test can link a
// stand-in of the same name in their place, as on every other platform.

#include "link/serial_services.h"

HANDLE OpenSerialDevice(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                        void* securityAttributes, DWORD creationDisposition,
                        DWORD flagsAndAttributes, HANDLE templateFile)
{
    return CreateFileA(fileName, desiredAccess, shareMode,
                       static_cast<LPSECURITY_ATTRIBUTES>(securityAttributes),
                       creationDisposition, flagsAndAttributes, templateFile);
}

BOOL GetSerialState(HANDLE file, DCB* dcb) { return GetCommState(file, dcb); }

BOOL SetSerialState(HANDLE file, DCB* dcb) { return SetCommState(file, dcb); }

BOOL GetSerialTimeouts(HANDLE file, COMMTIMEOUTS* timeouts)
{
    return GetCommTimeouts(file, timeouts);
}

BOOL SetSerialTimeouts(HANDLE file, COMMTIMEOUTS* timeouts)
{
    return SetCommTimeouts(file, timeouts);
}

BOOL SetSerialEventMask(HANDLE file, DWORD eventMask) { return SetCommMask(file, eventMask); }

BOOL EscapeSerialFunction(HANDLE file, DWORD function)
{
    return EscapeCommFunction(file, function);
}

BOOL CloseSerialDevice(HANDLE object) { return CloseHandle(object); }

DWORD GetSerialError() { return GetLastError(); }

void PauseMilliseconds(DWORD milliseconds) { Sleep(milliseconds); }

ULONGLONG ReadClockMilliseconds() { return GetTickCount64(); }

BOOL ReadSerialDevice(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
                      void* overlapped)
{
    return ReadFile(file, buffer, bytesToRead, bytesRead, static_cast<LPOVERLAPPED>(overlapped));
}
