/*
 * Reads the modem log into entries and folds the modem requests for one path into the RTS and DTR
 * states they cause, keeping only changes. ShowsPowerUp looks in those changes for both lines low,
 * followed later by both high.
 */
#include "modem_log.h"

#include <sys/ioctl.h>

#include <fstream>
#include <sstream>

std::vector<ModemLogEntry> ReadModemLog(const std::string& logPath)
{
    std::vector<ModemLogEntry> entries;
    std::ifstream file(logPath);
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        ModemLogEntry entry;
        // Lines without all four fields are skipped.
        if (fields >> entry.milliseconds >> entry.request >> entry.path >> entry.value) {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::vector<LineState> LineStateChanges(const std::vector<ModemLogEntry>& log,
                                        const std::string& path)
{
    std::vector<LineState> changes;
    LineState state;
    for (const ModemLogEntry& entry : log) {
        // Terminal settings and other paths leave the lines as they are.
        if (entry.path != path || entry.request == "TERMIOS") continue;
        LineState next = state;
        next.milliseconds = entry.milliseconds;
        const bool rtsNamed = (entry.value & TIOCM_RTS) != 0;
        const bool dtrNamed = (entry.value & TIOCM_DTR) != 0;
        // MBIS raises the named lines, MBIC lowers them and MSET sets both outright; from both
        // high, MBIC with TIOCM_RTS gives RTS low and DTR high.
        if (entry.request == "MBIS") {
            next.rts = state.rts || rtsNamed;
            next.dtr = state.dtr || dtrNamed;
        } else if (entry.request == "MBIC") {
            next.rts = state.rts && !rtsNamed;
            next.dtr = state.dtr && !dtrNamed;
        } else if (entry.request == "MSET") {
            next.rts = rtsNamed;
            next.dtr = dtrNamed;
        }
        // A request that changes neither line, such as MBIS of a line already high, adds no entry.
        if (next.rts != state.rts || next.dtr != state.dtr) changes.push_back(next);
        state = next;
    }
    return changes;
}

std::string DescribeLineState(const LineState& state)
{
    return std::string("RTS ") + (state.rts ? "high" : "low") + ", DTR " +
           (state.dtr ? "high" : "low");
}

bool ShowsPowerUp(const std::vector<ModemLogEntry>& log, const std::string& portPath)
{
    // Latched, so other changes may come between: both low, then RTS high, then both high still
    // counts; the starting state alone never does, as it is not a change.
    bool lowered = false;
    for (const LineState& state : LineStateChanges(log, portPath)) {
        if (!state.rts && !state.dtr) lowered = true;
        if (lowered && state.rts && state.dtr) return true;
    }
    return false;
}
