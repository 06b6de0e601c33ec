// The words for a failed open on Windows: the system's message for the
// error code, and a hint for the causes a user meets.

#include "link/open_error_words.h"

namespace {

constexpr char kPlugInHint[] =
    "is the adapter plugged in? Device Manager lists it under Ports (COM & LPT)";
// Windows refuses a COM port that another program holds with access
// denied.
constexpr char kHeldHint[] = "another program has the port";

struct OpenErrorHint {
    DWORD errorCode;
    const char* hint;
};

const OpenErrorHint kOpenErrorHints[] = {
    {ERROR_FILE_NOT_FOUND, kPlugInHint},  {ERROR_PATH_NOT_FOUND, kPlugInHint},
    {ERROR_ACCESS_DENIED, kHeldHint},     {ERROR_SHARING_VIOLATION, kHeldHint},
    {ERROR_BUSY, kHeldHint},
};

constexpr DWORD kMessageCapacity = 512;

// The system's message without its closing full stop and line end.
std::string SystemMessage(DWORD errorCode)
{
    char message[kMessageCapacity];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, errorCode, 0, message, kMessageCapacity, nullptr);
    while (length > 0 && (message[length - 1] == '\r' || message[length - 1] == '\n' ||
                          message[length - 1] == ' ' || message[length - 1] == '.')) {
        --length;
    }
    if (length == 0) return "error " + std::to_string(errorCode);
    return std::string(message, length);
}

}  // namespace

std::string DescribeOpenError(DWORD errorCode)
{
    const std::string words = SystemMessage(errorCode);
    for (const OpenErrorHint& entry : kOpenErrorHints) {
        if (entry.errorCode == errorCode) return words + ": " + entry.hint;
    }
    return words;
}
