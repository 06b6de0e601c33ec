/*
 * Replaces the serial layer with a script for fuzzing. Each ReadSerialDevice takes the next
 * FuzzRead from fuzzReads, copies its bytes, queues its keys for the fake console and logs the
 * call in fuzzSerialCalls. There is one port, the address of a private int, and each call that
 * takes a handle FuzzChecks that it was given that one. ResetFuzzSerial clears both the script and
 * the log and is meant to run before each input.
 */
#include "support/fuzz_serial.h"

#include <algorithm>
#include <string>

#include "link/receiver_port.h"  // kReadBufferSize
#include "fakes/fake_console.h"
#include "link/open_error_words.h"
#include "support/fuzz_input.h"

std::deque<FuzzRead> fuzzReads;
std::vector<FuzzSerialCall> fuzzSerialCalls;

namespace {

// Only its address is used, as the port handle.
int fuzzPortObject;

struct EscapeCall {
    DWORD function;
    FuzzSerialCall call;
};

const EscapeCall kEscapeCalls[] = {
    {SETRTS, kFuzzCallSetRts},
    {CLRRTS, kFuzzCallClearRts},
    {SETDTR, kFuzzCallSetDtr},
    {CLRDTR, kFuzzCallClearDtr},
};

// What a failing device leaves behind: a count beyond the buffer and
// bytes that must never be shown.
constexpr DWORD kFailedReadCount = 0xFFFFFFFFu;
constexpr unsigned char kFailedReadFill = 0xA5;

// Shared by the get and set calls: checks the handle, logs kFuzzCallOther and reports success
// without filling the passed structure.
BOOL CheckedCall(HANDLE file)
{
    FuzzCheck(file == FuzzPortHandle(), "a serial call on a handle that is not the port");
    fuzzSerialCalls.push_back(kFuzzCallOther);
    return 1;
}

}  // namespace

HANDLE FuzzPortHandle() { return &fuzzPortObject; }

void ResetFuzzSerial()
{
    fuzzReads.clear();
    fuzzSerialCalls.clear();
}

// Ignores its arguments, always succeeds and logs the open as kFuzzCallOther.
HANDLE OpenSerialDevice(LPCSTR, DWORD, DWORD, void*, DWORD, DWORD, HANDLE)
{
    fuzzSerialCalls.push_back(kFuzzCallOther);
    return FuzzPortHandle();
}

BOOL GetSerialState(HANDLE file, DCB*) { return CheckedCall(file); }
BOOL SetSerialState(HANDLE file, DCB*) { return CheckedCall(file); }
BOOL GetSerialTimeouts(HANDLE file, COMMTIMEOUTS*) { return CheckedCall(file); }
BOOL SetSerialTimeouts(HANDLE file, COMMTIMEOUTS*) { return CheckedCall(file); }
BOOL SetSerialEventMask(HANDLE file, DWORD) { return CheckedCall(file); }
DWORD GetSerialError() { return 0; }
void PauseMilliseconds(DWORD) {}
// No time passes: the status line of a recording never shows.
ULONGLONG ReadClockMilliseconds() { return 0; }
std::string DescribeOpenError(DWORD) { return std::string(); }

BOOL EscapeSerialFunction(HANDLE file, DWORD function)
{
    FuzzCheck(file == FuzzPortHandle(), "EscapeSerialFunction on a handle that is not the port");
    for (const EscapeCall& entry : kEscapeCalls) {
        if (entry.function == function) {
            fuzzSerialCalls.push_back(entry.call);
            return 1;
        }
    }
    FuzzCheck(false, "EscapeSerialFunction with an unknown request");
    return 0;
}

BOOL CloseSerialDevice(HANDLE object)
{
    FuzzCheck(object == FuzzPortHandle(), "CloseSerialDevice on a handle that is not the port");
    fuzzSerialCalls.push_back(kFuzzCallClose);
    return 1;
}

BOOL ReadSerialDevice(HANDLE file, void* buffer, DWORD bytesToRead, DWORD* bytesRead,
                      void* overlapped)
{
    FuzzCheck(file == FuzzPortHandle(), "ReadSerialDevice on a handle that is not the port");
    FuzzCheck(bytesToRead == kReadBufferSize, "ReadSerialDevice asks for other than 16 bytes");
    FuzzCheck(overlapped == nullptr, "ReadSerialDevice with an overlapped record");
    fuzzSerialCalls.push_back(kFuzzCallRead);
    // An exhausted script reads as a silent line (zero bytes, success) and queues the quit key, so
    // the monitor loop ends.
    if (fuzzReads.empty()) {
        fakeWaitingKeys.push_back(kFuzzScriptEndKey);
        *bytesRead = 0;
        return 1;
    }
    const FuzzRead read = fuzzReads.front();
    fuzzReads.pop_front();
    // Keys are queued before the read returns, so the console finds them at the poll after this
    // read.
    for (int key : read.keysPressed) fakeWaitingKeys.push_back(key);
    // A failed read fills the whole buffer and reports a count beyond it; callers must use neither
    // when the call returns 0.
    if (!read.succeeds) {
        std::fill_n(static_cast<unsigned char*>(buffer), bytesToRead, kFailedReadFill);
        *bytesRead = kFailedReadCount;
        return 0;
    }
    // Only the scripted bytes are written; the rest of the buffer keeps whatever the caller left
    // there.
    std::copy(read.bytes.begin(), read.bytes.end(), static_cast<unsigned char*>(buffer));
    *bytesRead = static_cast<DWORD>(read.bytes.size());
    return 1;
}
