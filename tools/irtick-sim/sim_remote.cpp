// Remote files and Pronto codes as irtick-sim items: ir:FILE (every button
// in file order), ir:FILE:NAME (one button), pronto:HEX (one code).  Each
// button becomes the item of its protocol (nec:, samsung:, rc5:, ...),
// which sends it as that item always does; a raw block or a Pronto code
// becomes a us: item of its burst-to-burst intervals, each a mark and the
// space after it, which is all the receiver measures.  A pause parts two
// buttons, so that they arrive as two presses.

#include "sim_remote.h"

#include <sys/stat.h>

#include <cstdio>

#include "remote/pronto.h"
#include "remote/remote_codes.h"
#include "sim_items.h"

namespace {

const char kRemotePrefix[] = "ir:";
const char kProntoPrefix[] = "pronto:";
constexpr char kFieldSeparator = ':';
// Between two buttons, and after a raw block's last mark (whose interval
// would otherwise end at the next button's first burst).  The receiver
// sends the pause modulo 256 ticks: 100 ms came out as 27 ticks (1.7 ms),
// a bit of many air conditioners, which joined one button's message to the
// next; 120 ms comes out as 83 ticks (5.3 ms), longer than any bit.
constexpr char kButtonPause[] = "pause:120";
constexpr uint32_t kByteMask = 0xFF;
constexpr uint32_t kSirc20DeviceMask = 0x1F;
constexpr int32_t kSirc20DeviceBits = 5;
constexpr uint32_t kRc5ExtendedCommand = 0x40;
constexpr uint32_t kVendorMask = 0xFFFF;
constexpr int32_t kVendorBits = 16;

bool StartsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

bool IsRegularFile(const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

std::string Hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
    return text;
}

// The intervals of durations (mark, space, ...): a us: item whose bursts
// are the marks' starts.
std::string MicrosItemText(const std::vector<uint32_t>& durations) {
    std::string text = "us:";
    for (size_t index = 0; index + 1 < durations.size(); index += 2) {
        if (index > 0) text += ',';
        text += std::to_string(static_cast<uint64_t>(durations[index]) + durations[index + 1]);
    }
    return text;
}

bool IsComplement(uint32_t a, uint32_t b) {
    return ((a ^ b) & kByteMask) == kByteMask;
}

// The item of a parsed block; "" where irtick-sim has none for it.
std::string ParsedItemText(const RemoteSignal& signal) {
    const uint32_t address = signal.address;
    const uint32_t command = signal.command;
    switch (signal.protocol) {
        case RemoteNec:
        case RemotePioneer: return "nec:" + Hex(address) + ":" + Hex(command);
        case RemoteNecExt:
            // nec: sends the command with its complement, and an address
            // of 0..0xFF with its complement too.
            if (!IsComplement(command, command >> 8)) break;
            if (address <= kByteMask && !IsComplement(address, address >> 8)) break;
            if (address <= kByteMask || IsComplement(address, address >> 8)) {
                return "nec:" + Hex(address & kByteMask) + ":" + Hex(command & kByteMask);
            }
            return "nec:" + Hex(address) + ":" + Hex(command & kByteMask);
        case RemoteNec42: return "nec42:" + Hex(address) + ":" + Hex(command);
        case RemoteRca: return "rca:" + Hex(address) + ":" + Hex(command);
        case RemoteSamsung32: return "samsung:" + Hex(address) + ":" + Hex(command);
        case RemoteRc5: return "rc5:" + Hex(address) + ":" + Hex(command);
        case RemoteRc5x: return "rc5:" + Hex(address) + ":" + Hex(command | kRc5ExtendedCommand);
        case RemoteRc6: return "rc6:" + Hex(address) + ":" + Hex(command);
        case RemoteSirc: return "sony12:" + Hex(command) + ":" + Hex(address);
        case RemoteSirc15: return "sony15:" + Hex(command) + ":" + Hex(address);
        case RemoteSirc20:
            return "sony20:" + Hex(command) + ":" + Hex(address & kSirc20DeviceMask) + ":" +
                   Hex(address >> kSirc20DeviceBits);
        case RemoteKaseikyo: {
            DecodedFrame frame;
            FrameOfSignal(signal, &frame);
            return "kaseikyo:" + Hex(frame.data & kVendorMask) + ":" + Hex(frame.data >> kVendorBits);
        }
        default: break;
    }
    // What no item sends (an NECext command without its complement):
    // the frame's nominal intervals.
    DecodedFrame frame;
    std::vector<uint32_t> durations;
    uint32_t carrier = 0;
    if (FrameOfSignal(signal, &frame) && NominalDurationsOfFrame(frame, &durations, &carrier)) {
        return MicrosItemText(durations);
    }
    return std::string();
}

bool AddItem(const std::string& text, const std::string& what, std::vector<SimItem>* items,
             std::string* message) {
    SimItem item;
    std::string problem;
    if (!ParseSimItem(text, &item, &problem)) {
        *message = what + ": " + problem;
        return false;
    }
    items->push_back(item);
    return true;
}

bool AddSignal(const std::string& path, const RemoteSignal& signal, std::vector<SimItem>* items,
               std::vector<std::string>* warnings, std::string* message) {
    const std::string where = path + ":" + std::to_string(signal.line) + ": " + signal.name;
    std::string text;
    if (signal.type == RemoteRawSignal) {
        if (signal.data.size() < 2) {
            warnings->push_back(where + ": a single mark measures nothing; not played");
            return true;
        }
        text = MicrosItemText(signal.data);
    } else {
        text = ParsedItemText(signal);
        if (text.empty()) {
            warnings->push_back(where + ": irtick-sim cannot send " +
                                RemoteProtocolName(signal.protocol) + " yet; not played");
            return true;
        }
    }
    if (!items->empty() && !AddItem(kButtonPause, where, items, message)) return false;
    return AddItem(text, where, items, message);
}

int32_t ExpandRemoteFile(const std::string& rest, std::vector<SimItem>* items,
                         std::vector<std::string>* warnings, std::string* message) {
    // ir:FILE, or ir:FILE:NAME where FILE:NAME is no file.
    std::string path = rest;
    std::string name;
    bool oneButton = false;
    const size_t separator = rest.rfind(kFieldSeparator);
    if (!IsRegularFile(rest) && separator != std::string::npos) {
        path = rest.substr(0, separator);
        name = rest.substr(separator + 1);
        oneButton = true;
    }
    std::vector<RemoteSignal> signals;
    std::vector<RemoteNote> notes;
    RemoteNote error;
    if (ReadRemoteFile(path, nullptr, &signals, &notes, &error) != 0) {
        *message = FormatRemoteNote(path, error);
        return -1;
    }
    for (const RemoteNote& note : notes) warnings->push_back(FormatRemoteNote(path, note) + " (warning)");
    bool found = false;
    for (const RemoteSignal& signal : signals) {
        if (oneButton && signal.name != name) continue;
        found = true;
        if (!AddSignal(path, signal, items, warnings, message)) return -1;
    }
    if (oneButton && !found) {
        *message = path + ": no button named '" + name + "'";
        return -1;
    }
    if (!found) {
        *message = path + ": no button to play";
        return -1;
    }
    return 0;
}

}  // namespace

int32_t ParseRemoteItems(const std::string& text, std::vector<SimItem>* items,
                         std::vector<std::string>* warnings, std::string* message) {
    std::vector<SimItem> added;
    if (StartsWith(text, kRemotePrefix)) {
        const std::string rest = text.substr(std::char_traits<char>::length(kRemotePrefix));
        if (rest.empty()) {
            *message = "bad item '" + text + "': expected ir:FILE or ir:FILE:NAME";
            return SimRemoteBad;
        }
        if (ExpandRemoteFile(rest, &added, warnings, message) != 0) {
            *message = "bad item '" + text + "': " + *message;
            return SimRemoteBad;
        }
    } else if (StartsWith(text, kProntoPrefix)) {
        std::vector<uint32_t> durations;
        uint32_t carrier = 0;
        std::string problem;
        const std::string rest = text.substr(std::char_traits<char>::length(kProntoPrefix));
        if (ParseProntoText(rest, &durations, &carrier, &problem) != 0) {
            *message = "bad item '" + text.substr(0, 60) + "': " + problem;
            return SimRemoteBad;
        }
        if (!AddItem(MicrosItemText(durations), "pronto", &added, message)) return SimRemoteBad;
    } else {
        return SimRemoteNone;
    }
    // One button after another: a pause before the first of these too.
    if (!items->empty()) {
        std::string unused;
        AddItem(kButtonPause, "", items, &unused);
    }
    items->insert(items->end(), added.begin(), added.end());
    return SimRemoteTaken;
}
