/*
 * Implements the serial-port functions for unit tests. Each call appends its name (and its key
 * argument) to fakeSerialCalls, uses gtest to check that it got the expected handle and arguments,
 * and answers from globals a test sets beforehand. Reads consume one FakeRead at a time from
 * fakeReads, moving fakeTickCount and queuing keys into the console's fakeWaitingKeys, so a read
 * loop sees time pass and keys arrive together. Set-up calls named in fakeFailingCalls fail with
 * kFakeSetupError, and GetSerialError reports the last error any call left. ResetFakeSerial
 * restores every global and the private last error.
 */
#include "fakes/fake_serial_api.h"

#include <gtest/gtest.h>

#include <cstring>

#include "fakes/fake_console.h"
#include "link/open_error_words.h"

std::vector<std::string> fakeSerialCalls;
bool fakeOpenFails = false;
DWORD fakeOpenError = 0;
DCB fakeDeviceDcb;
DCB fakeAppliedDcb;
COMMTIMEOUTS fakeDeviceTimeouts;
COMMTIMEOUTS fakeAppliedTimeouts;
DWORD fakeAppliedMask = 0xFFFFFFFFu;
std::deque<FakeRead> fakeReads;
std::set<std::string> fakeFailingCalls;
std::vector<int> fakeKeysDuringSleep;
ULONGLONG fakeTickCount = 0;

namespace {

// Only its address is used: it gives a non-null handle that every call compares against.
int fakePortObject;
// Set by a failing open, a failing set-up call or FakeSetLastError, and cleared only by
// ResetFakeSerial; successful calls leave it as it was.
DWORD lastError = 0;

struct EscapeName {
    DWORD function;
    const char* name;
};

// Names the four escape codes so that a recorded call reads "EscapeSerialFunction SETRTS".
const EscapeName kEscapeNames[] = {
    {SETRTS, "SETRTS"},
    {CLRRTS, "CLRRTS"},
    {SETDTR, "SETDTR"},
    {CLRDTR, "CLRDTR"},
};

void Record(const std::string& call) { fakeSerialCalls.push_back(call); }

// True when the named set-up call is to fail; it then leaves its error.
bool Fails(const char* name)
{
    if (fakeFailingCalls.count(name) == 0) return false;
    lastError = kFakeSetupError;
    return true;
}

}  // namespace

HANDLE FakePortHandle() { return &fakePortObject; }

void FakeSetLastError(DWORD errorCode) { lastError = errorCode; }

void ResetFakeSerial()
{
    fakeSerialCalls.clear();
    fakeOpenFails = false;
    fakeOpenError = 0;
    std::memset(&fakeDeviceDcb, 0, sizeof(fakeDeviceDcb));
    std::memset(&fakeAppliedDcb, 0, sizeof(fakeAppliedDcb));
    std::memset(&fakeDeviceTimeouts, 0, sizeof(fakeDeviceTimeouts));
    std::memset(&fakeAppliedTimeouts, 0, sizeof(fakeAppliedTimeouts));
    // Starts with all bits set rather than 0, so an applied mask of 0 differs from the state where
    // SetSerialEventMask never ran.
    fakeAppliedMask = 0xFFFFFFFFu;
    fakeReads.clear();
    fakeFailingCalls.clear();
    fakeKeysDuringSleep.clear();
    fakeTickCount = 0;
    lastError = 0;
}

HANDLE OpenSerialDevice(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                        void* securityAttributes, DWORD creationDisposition,
                        DWORD flagsAndAttributes, HANDLE templateFile)
{
    Record(std::string("OpenSerialDevice ") + fileName);
    // These checks only add test failures; the open still goes on and succeeds unless
    // fakeOpenFails is set.
    EXPECT_EQ(desiredAccess, GENERIC_READ | GENERIC_WRITE);
    EXPECT_EQ(shareMode, 0u);
    EXPECT_EQ(securityAttributes, nullptr);
    EXPECT_EQ(creationDisposition, OPEN_EXISTING);
    EXPECT_EQ(flagsAndAttributes, 0u);
    EXPECT_EQ(templateFile, nullptr);
    // The error comes from fakeOpenError, not kFakeSetupError, so each open-failure code can be
    // tested.
    if (fakeOpenFails) {
        lastError = fakeOpenError;
        return INVALID_HANDLE_VALUE;
    }
    return FakePortHandle();
}

BOOL GetSerialState(HANDLE file, DCB* dcb)
{
    Record("GetSerialState");
    EXPECT_EQ(file, FakePortHandle());
    // The caller must set DCBlength before asking. The copy below overwrites the whole record with
    // fakeDeviceDcb, whose length is 0 after ResetFakeSerial, so the length is put back
    // afterwards.
    EXPECT_EQ(dcb->DCBlength, sizeof(DCB));
    if (Fails("GetSerialState")) return 0;
    *dcb = fakeDeviceDcb;
    dcb->DCBlength = sizeof(DCB);
    return 1;
}

BOOL SetSerialState(HANDLE file, DCB* dcb)
{
    Record("SetSerialState");
    EXPECT_EQ(file, FakePortHandle());
    if (Fails("SetSerialState")) return 0;
    fakeAppliedDcb = *dcb;
    return 1;
}

BOOL GetSerialTimeouts(HANDLE file, COMMTIMEOUTS* timeouts)
{
    Record("GetSerialTimeouts");
    EXPECT_EQ(file, FakePortHandle());
    if (Fails("GetSerialTimeouts")) return 0;
    *timeouts = fakeDeviceTimeouts;
    return 1;
}

BOOL SetSerialTimeouts(HANDLE file, COMMTIMEOUTS* timeouts)
{
    Record("SetSerialTimeouts");
    EXPECT_EQ(file, FakePortHandle());
    if (Fails("SetSerialTimeouts")) return 0;
    fakeAppliedTimeouts = *timeouts;
    return 1;
}

BOOL SetSerialEventMask(HANDLE file, DWORD eventMask)
{
    Record("SetSerialEventMask");
    EXPECT_EQ(file, FakePortHandle());
    if (Fails("SetSerialEventMask")) return 0;
    fakeAppliedMask = eventMask;
    return 1;
}

BOOL EscapeSerialFunction(HANDLE file, DWORD function)
{
    // The call is recorded only after the code is looked up, so the record carries the name rather
    // than the number.
    EXPECT_EQ(file, FakePortHandle());
    for (const EscapeName& entry : kEscapeNames) {
        if (entry.function == function) {
            Record(std::string("EscapeSerialFunction ") + entry.name);
            return Fails("EscapeSerialFunction") ? 0 : 1;
        }
    }
    // An unknown code is recorded as its number and fails without changing the last error.
    Record("EscapeSerialFunction " + std::to_string(function));
    return 0;
}

BOOL CloseSerialDevice(HANDLE object)
{
    Record("CloseSerialDevice");
    EXPECT_EQ(object, FakePortHandle());
    return 1;
}

DWORD GetSerialError() { return lastError; }

std::string DescribeOpenError(DWORD errorCode)
{
    // A fixed phrase with the number lets a test check which code reached it.
    return "the words for error " + std::to_string(errorCode);
}

void PauseMilliseconds(DWORD milliseconds)
{
    Record("PauseMilliseconds " + std::to_string(milliseconds));
    // Keys queued for the pause join the waiting keys after any already there, and are delivered
    // once because the list is then emptied.
    fakeWaitingKeys.insert(fakeWaitingKeys.end(), fakeKeysDuringSleep.begin(),
                           fakeKeysDuringSleep.end());
    fakeKeysDuringSleep.clear();
}

ULONGLONG ReadClockMilliseconds() { return fakeTickCount; }

BOOL ReadSerialDevice(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
                      void* overlapped)
{
    Record("ReadSerialDevice " + std::to_string(bytesToRead));
    EXPECT_EQ(file, FakePortHandle());
    EXPECT_EQ(overlapped, nullptr);
    *bytesRead = 0;
    // With the script exhausted, the read reports success with 0 bytes, fails the test and queues
    // kFakeScriptEndKey so the reading loop can stop.
    if (fakeReads.empty()) {
        ADD_FAILURE() << "the scripted reads ran out before the loop ended";
        fakeWaitingKeys.push_back(kFakeScriptEndKey);
        return 1;
    }
    const FakeRead read = fakeReads.front();
    fakeReads.pop_front();
    // The clock and the keys move before success is decided, so a failing read still advances time
    // and delivers its keys.
    fakeTickCount += read.milliseconds;
    for (int key : read.keysPressed) fakeWaitingKeys.push_back(key);
    if (!read.succeeds) {
        // A failing device may leave anything in the count.
        *bytesRead = 7;
        return 0;
    }
    EXPECT_LE(read.bytes.size(), bytesToRead);
    // An empty vector may hold no storage at all (data() null), and memcpy
    // from null is undefined even for no bytes.
    if (!read.bytes.empty()) std::memcpy(buffer, read.bytes.data(), read.bytes.size());
    // With claimedCount 20 and 4 bytes, the caller is told 20 though only 4 were copied; with -1
    // it is told 4.
    const long long count =
        read.claimedCount < 0 ? static_cast<long long>(read.bytes.size()) : read.claimedCount;
    *bytesRead = static_cast<DWORD>(count);
    return 1;
}
