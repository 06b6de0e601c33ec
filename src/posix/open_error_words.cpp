// The words for a failed open on Linux: strerror's text, and a hint for
// the causes a user meets when a receiver is plugged in.

#include "link/open_error_words.h"

#include <cerrno>
#include <cstring>

namespace {

constexpr char kPlugInHint[] = "is the adapter plugged in? ls /dev/serial/by-id";
constexpr char kGroupHint[] = "add yourself to the group dialout";
// EAGAIN is the flock that another irtick holds; EBUSY a terminal another
// program holds exclusively, or the terminal irtick runs in.
constexpr char kHeldHint[] =
    "another program has the port, or the port named is this terminal";

struct OpenErrorHint {
    int errorCode;
    const char* hint;
};

const OpenErrorHint kOpenErrorHints[] = {
    {ENOENT, kPlugInHint}, {ENXIO, kPlugInHint},  {ENODEV, kPlugInHint},
    {EACCES, kGroupHint},  {EAGAIN, kHeldHint},   {EBUSY, kHeldHint},
};

}  // namespace

std::string DescribeOpenError(DWORD errorCode)
{
    const int code = static_cast<int>(errorCode);
    std::string words = std::strerror(code);
    for (const OpenErrorHint& entry : kOpenErrorHints) {
        if (entry.errorCode == code) return words + ": " + entry.hint;
    }
    return words;
}
