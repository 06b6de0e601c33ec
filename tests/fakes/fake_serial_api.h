// A recording stand-in for the serial calls, with scripted reads.
#pragma once

#include <deque>
#include <set>
#include <string>
#include <vector>

#include "link/serial_services.h"

// What one ReadSerialDevice call delivers, and the keys pressed while it ran (they
// become waiting for the console stand-in when the read returns).
struct FakeRead {
    std::vector<unsigned char> bytes;
    std::vector<int> keysPressed;
    bool succeeds = true;
    // -1: the count is the number of bytes; else the count a faulty device
    // claims (the bytes are still all that is written into the buffer).
    long long claimedCount = -1;
    // How far the read moves the clock of ReadClockMilliseconds on.
    DWORD milliseconds = 0;
};

// Every serial call in order, e.g. "OpenSerialDevice \\.\COM1", "PauseMilliseconds 500",
// "EscapeSerialFunction SETRTS", "ReadSerialDevice 16".
extern std::vector<std::string> fakeSerialCalls;

extern bool fakeOpenFails;
extern DWORD fakeOpenError;
extern DCB fakeDeviceDcb;                // what GetSerialState reports
extern DCB fakeAppliedDcb;               // the last record given to SetSerialState
extern COMMTIMEOUTS fakeDeviceTimeouts;  // what GetSerialTimeouts reports
extern COMMTIMEOUTS fakeAppliedTimeouts;
extern DWORD fakeAppliedMask;
extern std::deque<FakeRead> fakeReads;  // consumed one per ReadSerialDevice
// Set-up calls that fail, by name ("GetSerialState", "SetSerialState",
// "GetSerialTimeouts", "SetSerialTimeouts", "SetSerialEventMask",
// "EscapeSerialFunction"): they are recorded, change nothing and leave
// kFakeSetupError as the last error.
extern std::set<std::string> fakeFailingCalls;
constexpr DWORD kFakeSetupError = 31;
// Keys pressed while PauseMilliseconds runs (the power-up pause); they become waiting
// for the console stand-in when PauseMilliseconds returns.
extern std::vector<int> fakeKeysDuringSleep;

// The clock of ReadClockMilliseconds (not recorded as a call): 0 after
// ResetFakeSerial, moved on by each read's milliseconds.
extern ULONGLONG fakeTickCount;

// What GetSerialError gives next, as a later failing call would leave it.
void FakeSetLastError(DWORD errorCode);

// The handle the stand-in hands out on a successful open.
HANDLE FakePortHandle();

void ResetFakeSerial();
