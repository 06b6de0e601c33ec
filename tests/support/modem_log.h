// The modem log: what the modem-log library (modem_log_preload.c),
// preloaded into a program, records of its modem-line requests and line
// settings, and the states of RTS and DTR that follow from them.
#pragma once

#include <string>
#include <vector>

// The environment variable that names the log file for the library.
constexpr char kModemLogVariable[] = "IRTICK_MODEM_LOG";

// One record of the modem-log library.
struct ModemLogEntry {
    long long milliseconds = 0;
    std::string request;  // MBIS, MBIC, MSET or TERMIOS
    std::string path;     // the descriptor's path
    unsigned value = 0;   // TIOCM_* bits
};

std::vector<ModemLogEntry> ReadModemLog(const std::string& logPath);

// The states RTS and DTR go through by the modem requests on one path,
// starting from both high (Linux raises both when a port opens); each entry
// is a change of state, with the time of the request that made it.
struct LineState {
    long long milliseconds = 0;
    bool rts = true;
    bool dtr = true;
};

std::vector<LineState> LineStateChanges(const std::vector<ModemLogEntry>& log,
                                        const std::string& path);

// "RTS high, DTR low" and the like, for messages.
std::string DescribeLineState(const LineState& state);

// The log shows the receiver powered up on portPath: both lines high again
// after they were lowered.
bool ShowsPowerUp(const std::vector<ModemLogEntry>& log, const std::string& portPath);
