// The words for a failed open of the port, beyond the error code that the
// open-error line shows: what the system calls the error and, for the
// causes a user meets, what to do about it.
#pragma once

#include <string>

#include "serial_api.h"  // DWORD

// "No such file or directory: is the adapter plugged in? ls
// /dev/serial/by-id" and the like; the system's words alone for an error
// without a hint.  Each platform's serial layer provides it, with its own
// error codes and its own hints.
std::string DescribeOpenError(DWORD errorCode);
