// irtick-sim's items from remote files and Pronto codes (sim_remote.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim_script.h"

enum SimRemoteResult : int32_t {
    SimRemoteTaken = 1,  // the items were appended
    SimRemoteNone = 0,   // no ir: or pronto: item
    SimRemoteBad = -1,   // *message names the argument, the file, line and field
};

// ir:FILE, ir:FILE:NAME or pronto:HEX: appends the items that play it to
// *items; the file's warnings (blocks left out, values masked) go to
// *warnings.
int32_t ParseRemoteItems(const std::string& text, std::vector<SimItem>* items,
                         std::vector<std::string>* warnings, std::string* message);
