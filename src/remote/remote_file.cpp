// The remote file's reader and writer.  The reader goes line by line: the
// header, then blocks that a "#" line (or the next "name:") closes; a
// closed block is checked as a whole, since its fields may come in any
// order.

#include "remote_file.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Entries are indexed by RemoteProtocol value, so their order must follow that enumeration. The
// widths bound address and command in MaskField and ParsedSignalOfFrame.
struct RemoteProtocolInfo {
    const char* name;
    int32_t addressBits;
    int32_t commandBits;
};

// Indexed by RemoteProtocol.  The widths are the fields as the database's
// files fill them:
//   NEC        address and command 1 byte (each sent with its complement)
//   NECext     the 2 address and 2 command bytes as sent
//   NEC42      13-bit address, 8-bit command
//   RC5, RC5X  5-bit address, the low 6 command bits (RC5X: commands 64..127)
//   SIRC*      7-bit command; address of 5, 8 or 13 bits (SIRC20: the 5-bit
//              device in the low bits, the 8-bit extension above it)
//   Kaseikyo   address bytes genre1 << 4 | genre2, the vendor's low and high
//              byte, the 2-bit id; command the 10 data bits
//   RCA        4-bit address, 8-bit command
//   Pioneer    NEC's frame at 40 kHz: 1 byte each
const RemoteProtocolInfo kRemoteProtocols[kRemoteProtocolCount] = {
    {"NEC", 8, 8},     {"NECext", 16, 16}, {"NEC42", 13, 8},  {"Samsung32", 8, 8},
    {"RC5", 5, 6},     {"RC5X", 5, 6},     {"RC6", 8, 8},     {"SIRC", 5, 7},
    {"SIRC15", 8, 7},  {"SIRC20", 13, 7},  {"Kaseikyo", 26, 10}, {"RCA", 4, 8},
    {"Pioneer", 8, 8},
};

// Returned by RemoteProtocolName for a value outside the table.
const char kUnknownName[] = "?";
const char kFiletypeLine[] = "Filetype: IR signals file";
const char kFiletypeKey[] = "Filetype";
const char kVersionKey[] = "Version";
const char kVersionValue[] = "1";
const char kByteOrderMark[] = "\xEF\xBB\xBF";
constexpr char kBlockMark = '#';
// Address and command lines hold exactly this many byte words.
constexpr int32_t kFieldBytes = 4;
constexpr uint32_t kLargestFrequency = 1000000;
constexpr int32_t kBitsPerByte = 8;

// The order matches kFieldNames, and kFieldCount sizes the per-field arrays.
enum RemoteField : int32_t {
    kFieldName,
    kFieldType,
    kFieldProtocol,
    kFieldAddress,
    kFieldCommand,
    kFieldFrequency,
    kFieldDutyCycle,
    kFieldData,
    kFieldCount
};

const char* const kFieldNames[kFieldCount] = {
    "name", "type", "protocol", "address", "command", "frequency", "duty_cycle", "data",
};

// The fields each type needs besides name and type.
const int32_t kParsedFields[] = {kFieldProtocol, kFieldAddress, kFieldCommand};
// CloseBlock requires all three fields of the block's type.
const int32_t kRawFields[] = {kFieldFrequency, kFieldDutyCycle, kFieldData};

// ParseType stores the index itself as the signal's type, so the order must match the values that
// CloseBlock and FormatRemoteSignal compare with RemoteParsedSignal.
const char* const kTypeNames[] = {"parsed", "raw"};

// The block being read. fieldLines holds the line of each field given, which catches repeats and
// lets errors point at the name line. knownProtocol and protocolText let CloseBlock skip a block
// whose protocol is unknown, with a warning.
struct PendingBlock {
    bool open = false;
    RemoteSignal signal;
    int32_t fieldLines[kFieldCount] = {};  // 0: not given
    bool knownProtocol = true;
    std::string protocolText;
};

// Pointers to the caller's output vectors and error note. comment holds the text of the last "#"
// line until the next "name:" line takes it.
struct ParseState {
    std::vector<RemoteSignal>* signals;
    std::vector<RemoteNote>* warnings;
    RemoteNote* error;
    bool headerSeen = false;
    bool versionSeen = false;
    std::string comment;  // of the last "#" line
    PendingBlock block;
};

// Fills the error note and returns -1, so callers can simply return its result.
int32_t Fail(ParseState* state, int32_t line, const std::string& field, const std::string& text) {
    state->error->line = line;
    state->error->field = field;
    state->error->text = text;
    return -1;
}

void Warn(ParseState* state, int32_t line, const std::string& field, const std::string& text) {
    state->warnings->push_back(RemoteNote{line, field, text});
}

// A carriage return counts as blank too: files pass through editors and
// mail that leave stray ones at line ends, and a name or value that kept
// them would lose one at each rewrite.
bool IsBlank(char character) {
    return character == ' ' || character == '\t' || character == '\r';
}

std::string Trim(const std::string& text) {
    size_t first = 0;
    size_t last = text.size();
    while (first < last && IsBlank(text[first])) first++;
    while (last > first && IsBlank(text[last - 1])) last--;
    return text.substr(first, last - first);
}

// Splits at blanks only; commas are not separators here.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        while (at < text.size() && IsBlank(text[at])) at++;
        size_t end = at;
        while (end < text.size() && !IsBlank(text[end])) end++;
        if (end > at) words.push_back(text.substr(at, end - at));
        at = end;
    }
    return words;
}

// A whole decimal number no greater than `largest`.
bool ParseDecimal(const std::string& text, uint64_t largest, uint64_t* value) {
    if (text.empty() || text.size() > 20) return false;
    uint64_t result = 0;
    for (char character : text) {
        if (character < '0' || character > '9') return false;
        const uint64_t digit = static_cast<uint64_t>(character - '0');
        if (result > (largest - digit) / 10) return false;
        result = result * 10 + digit;
    }
    *value = result;
    return true;
}

int HexDigit(char character) {
    if (character >= '0' && character <= '9') return character - '0';
    if (character >= 'a' && character <= 'f') return character - 'a' + 10;
    if (character >= 'A' && character <= 'F') return character - 'A' + 10;
    return -1;
}

// Four bytes of one or two hex digits, least significant first.
int32_t ParseFieldBytes(ParseState* state, int32_t line, int32_t field, const std::string& value,
                        uint32_t* result) {
    const std::vector<std::string> words = SplitWords(value);
    if (words.size() != kFieldBytes) {
        return Fail(state, line, kFieldNames[field],
                    "expected four hex bytes, least significant first (e.g. 04 00 00 00)");
    }
    uint32_t bytes = 0;
    for (int32_t index = 0; index < kFieldBytes; index++) {
        const std::string& word = words[static_cast<size_t>(index)];
        int32_t byte = 0;
        bool good = word.size() <= 2;
        for (size_t at = 0; good && at < word.size(); at++) {
            const int digit = HexDigit(word[at]);
            good = digit >= 0;
            byte = byte * 16 + digit;
        }
        if (!good) return Fail(state, line, kFieldNames[field], "bad hex byte '" + word + "'");
        bytes |= static_cast<uint32_t>(byte) << (kBitsPerByte * index);
    }
    *result = bytes;
    return 0;
}

int32_t ParseType(ParseState* state, int32_t line, const std::string& value, int32_t* type) {
    for (int32_t index = 0; index < 2; index++) {
        if (value == kTypeNames[index]) {
            *type = index;
            return 0;
        }
    }
    return Fail(state, line, kFieldNames[kFieldType], "'" + value + "' is neither parsed nor raw");
}

// Matched without regard to case (strcasecmp), so "nec" finds NEC.
int32_t FindRemoteProtocol(const std::string& name) {
    for (int32_t index = 0; index < kRemoteProtocolCount; index++) {
        if (strcasecmp(name.c_str(), kRemoteProtocols[index].name) == 0) return index;
    }
    return -1;
}

// strtod must consume the whole value. Range errors, NaN and infinities fail, and so does anything
// outside 0..1; e.g. "0.33" is taken and "1.5" is refused.
int32_t ParseDutyCycle(ParseState* state, int32_t line, const std::string& value, double* duty) {
    const char* text = value.c_str();
    char* end = nullptr;
    errno = 0;
    const double parsed = std::strtod(text, &end);
    if (value.empty() || end == text || *end != '\0' || errno != 0 || !std::isfinite(parsed) ||
        parsed < 0 || parsed > 1) {
        return Fail(state, line, kFieldNames[kFieldDutyCycle],
                    "'" + value + "' is no number from 0 to 1");
    }
    *duty = parsed;
    return 0;
}

// Each word must be a decimal from 1 to UINT32_MAX, and at least one is needed.
int32_t ParseData(ParseState* state, int32_t line, const std::string& value,
                  std::vector<uint32_t>* data) {
    data->clear();
    for (const std::string& word : SplitWords(value)) {
        uint64_t duration = 0;
        if (!ParseDecimal(word, UINT32_MAX, &duration) || duration == 0) {
            return Fail(state, line, kFieldNames[kFieldData],
                        "'" + word + "' is no duration in microseconds (1 to 4294967295)");
        }
        data->push_back(static_cast<uint32_t>(duration));
    }
    if (data->empty()) return Fail(state, line, kFieldNames[kFieldData], "no durations");
    return 0;
}

// A value wider than its field: warned about, its own bits kept.
void MaskField(ParseState* state, int32_t line, int32_t field, int32_t bits, uint32_t* value) {
    const uint32_t mask = bits >= 32 ? UINT32_MAX : (1u << bits) - 1;
    if ((*value & ~mask) == 0) return;
    char text[128];
    std::snprintf(text, sizeof text, "0x%X is wider than %s's %d bits; 0x%X is used", *value,
                  RemoteProtocolName(state->block.signal.protocol), bits, *value & mask);
    Warn(state, line, kFieldNames[field], text);
    *value &= mask;
}

// Checks the block that has ended and keeps its signal.
int32_t CloseBlock(ParseState* state) {
    PendingBlock& block = state->block;
    if (!block.open) return 0;
    block.open = false;
    RemoteSignal& signal = block.signal;
    const int32_t nameLine = block.fieldLines[kFieldName];
    if (block.fieldLines[kFieldType] == 0) {
        return Fail(state, nameLine, kFieldNames[kFieldType], "missing in block '" + signal.name + "'");
    }
    const bool parsed = signal.type == RemoteParsedSignal;
    const int32_t* needed = parsed ? kParsedFields : kRawFields;
    for (int32_t index = 0; index < 3; index++) {
        if (block.fieldLines[needed[index]] == 0) {
            return Fail(state, nameLine, kFieldNames[needed[index]],
                        "missing in block '" + signal.name + "'");
        }
    }
    if (parsed) {
        if (!block.knownProtocol) {
            Warn(state, block.fieldLines[kFieldProtocol], kFieldNames[kFieldProtocol],
                 "unknown protocol '" + block.protocolText + "': block '" + signal.name +
                     "' skipped");
            return 0;
        }
        MaskField(state, block.fieldLines[kFieldAddress], kFieldAddress,
                  RemoteAddressBits(signal.protocol), &signal.address);
        MaskField(state, block.fieldLines[kFieldCommand], kFieldCommand,
                  RemoteCommandBits(signal.protocol), &signal.command);
    }
    state->signals->push_back(signal);
    return 0;
}

// Closes any open block first, so a new "name:" also ends the one before it. The last "#" line's
// text becomes the new block's comment and is then cleared.
int32_t OpenBlock(ParseState* state, int32_t line, const std::string& name) {
    if (CloseBlock(state) != 0) return -1;
    if (name.empty()) return Fail(state, line, kFieldNames[kFieldName], "empty");
    PendingBlock& block = state->block;
    block = PendingBlock();
    block.open = true;
    block.signal.line = line;
    block.signal.name = name;
    block.signal.comment = state->comment;
    block.fieldLines[kFieldName] = line;
    state->comment.clear();
    return 0;
}

// Records the line before parsing, so a field given a second time fails even when its first value
// was bad. Name lines never get here, because TakeLine sends them to OpenBlock.
int32_t TakeField(ParseState* state, int32_t line, int32_t field, const std::string& value) {
    PendingBlock& block = state->block;
    RemoteSignal& signal = block.signal;
    if (!block.open) {
        return Fail(state, line, kFieldNames[field], "comes before any name: line");
    }
    if (block.fieldLines[field] != 0) {
        return Fail(state, line, kFieldNames[field],
                    "given twice in block '" + signal.name + "' (no '#' line between blocks?)");
    }
    block.fieldLines[field] = line;
    uint64_t number = 0;
    switch (field) {
        case kFieldType: return ParseType(state, line, value, &signal.type);
        case kFieldProtocol: {
            const int32_t protocol = FindRemoteProtocol(value);
            block.knownProtocol = protocol >= 0;
            block.protocolText = value;
            // An unknown name keeps the protocol within the table as RemoteNec; knownProtocol
            // being false makes CloseBlock skip the block.
            signal.protocol = protocol >= 0 ? protocol : RemoteNec;
            return 0;
        }
        case kFieldAddress: return ParseFieldBytes(state, line, field, value, &signal.address);
        case kFieldCommand: return ParseFieldBytes(state, line, field, value, &signal.command);
        case kFieldFrequency:
            if (!ParseDecimal(value, kLargestFrequency, &number) || number == 0) {
                return Fail(state, line, kFieldNames[field],
                            "'" + value + "' is no carrier frequency in Hz (1 to 1000000)");
            }
            signal.frequency = static_cast<uint32_t>(number);
            return 0;
        case kFieldDutyCycle: return ParseDutyCycle(state, line, value, &signal.dutyCycle);
        case kFieldData: return ParseData(state, line, value, &signal.data);
        default: return 0;
    }
}

// An exact, case-sensitive match against kFieldNames; -1 when none matches.
int32_t FindField(const std::string& key) {
    for (int32_t index = 0; index < kFieldCount; index++) {
        if (key == kFieldNames[index]) return index;
    }
    return -1;
}

// The header: the filetype line first, then the version before any block.
int32_t TakeHeaderLine(ParseState* state, int32_t line, const std::string& text) {
    const size_t colon = text.find(':');
    if (!state->headerSeen) {
        // Other programs write the same blocks under a file type of their
        // own ("IR library file", "Bruce IR File"): read, with a warning.
        if (colon == std::string::npos || Trim(text.substr(0, colon)) != kFiletypeKey) {
            return Fail(state, line, kFiletypeKey,
                        "not a remote file (its first line is not '" + std::string(kFiletypeLine) +
                            "')");
        }
        if (text != kFiletypeLine) {
            Warn(state, line, kFiletypeKey, "'" + Trim(text.substr(colon + 1)).substr(0, 40) +
                                                "' read as an IR signals file");
        }
        state->headerSeen = true;
        return 1;
    }
    if (colon != std::string::npos && Trim(text.substr(0, colon)) == kVersionKey) {
        const std::string version = Trim(text.substr(colon + 1));
        if (version != kVersionValue) {
            return Fail(state, line, kVersionKey, "version '" + version + "' is not 1");
        }
        state->versionSeen = true;
        return 1;
    }
    if (!state->versionSeen) return Fail(state, line, kVersionKey, "missing before the first block");
    return 0;
}

int32_t TakeLine(ParseState* state, int32_t line, std::string text) {
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (line == 1 && text.compare(0, 3, kByteOrderMark) == 0) text.erase(0, 3);
    const std::string trimmed = Trim(text);
    if (trimmed.empty()) return 0;
    // The header first: a capture or any other binary file fails there.
    if (!state->versionSeen || !state->headerSeen) {
        // Comment lines are allowed between the Filetype and Version lines, but not before the
        // Filetype line.
        if (trimmed[0] == kBlockMark && state->headerSeen) return 0;
        const int32_t taken = TakeHeaderLine(state, line, trimmed);
        if (taken != 0) return taken < 0 ? -1 : 0;
    }
    if (text.find('\0') != std::string::npos) {
        return Fail(state, line, "", "holds a NUL byte: not a text file");
    }
    if (trimmed[0] == kBlockMark) {
        if (CloseBlock(state) != 0) return -1;
        state->comment = Trim(trimmed.substr(1));
        return 0;
    }
    const size_t colon = trimmed.find(':');
    if (colon == std::string::npos) {
        return Fail(state, line, "", "'" + trimmed.substr(0, 40) + "' is no 'key: value' line");
    }
    const std::string key = Trim(trimmed.substr(0, colon));
    const std::string value = Trim(trimmed.substr(colon + 1));
    const int32_t field = FindField(key);
    if (field == kFieldName) return OpenBlock(state, line, value);
    if (field < 0) {
        Warn(state, line, key.substr(0, 40), "unknown field, ignored");
        return 0;
    }
    return TakeField(state, line, field, value);
}

// The reverse of ParseFieldBytes, always two uppercase digits per byte: 0x1234 is written as "34
// 12 00 00".
void AppendFieldBytes(const char* key, uint32_t value, std::string* out) {
    char text[64];
    std::snprintf(text, sizeof text, "%s: %02X %02X %02X %02X\n", key, value & 0xFF,
                  (value >> 8) & 0xFF, (value >> 16) & 0xFF, value >> 24);
    *out += text;
}

}  // namespace

const char kRemoteFileHeader[] = "Filetype: IR signals file\nVersion: 1\n";

const char* RemoteProtocolName(int32_t protocol) {
    if (protocol < 0 || protocol >= kRemoteProtocolCount) return kUnknownName;
    return kRemoteProtocols[protocol].name;
}

int32_t RemoteAddressBits(int32_t protocol) {
    if (protocol < 0 || protocol >= kRemoteProtocolCount) return 0;
    return kRemoteProtocols[protocol].addressBits;
}

int32_t RemoteCommandBits(int32_t protocol) {
    if (protocol < 0 || protocol >= kRemoteProtocolCount) return 0;
    return kRemoteProtocols[protocol].commandBits;
}

std::string FormatRemoteNote(const std::string& file, const RemoteNote& note) {
    std::string text = file;
    if (note.line > 0) text += ":" + std::to_string(note.line);
    text += ": ";
    if (!note.field.empty()) text += note.field + ": ";
    return text + note.text;
}

// Splits at '\n', numbering lines from 1; a last line without '\n' is still read. The first
// failure stops parsing, and *signals keeps the blocks closed before it. After the last line the
// header must be complete, and the final block is closed. Text with the header alone gives no
// signals and 0.
int32_t ParseRemoteText(const char* text, size_t size, std::vector<RemoteSignal>* signals,
                        std::vector<RemoteNote>* warnings, RemoteNote* error) {
    signals->clear();
    warnings->clear();
    ParseState state;
    state.signals = signals;
    state.warnings = warnings;
    state.error = error;
    size_t at = 0;
    int32_t line = 0;
    while (at < size) {
        line++;
        const void* found = std::memchr(text + at, '\n', size - at);
        const size_t end = found != nullptr ? static_cast<size_t>(static_cast<const char*>(found) - text)
                                            : size;
        if (end - at > kLongestRemoteLine) {
            return Fail(&state, line, "",
                        "longer than " + std::to_string(kLongestRemoteLine) + " characters");
        }
        if (TakeLine(&state, line, std::string(text + at, end - at)) != 0) return -1;
        at = end + 1;
    }
    if (!state.headerSeen) return Fail(&state, 1, kFiletypeKey, "empty file: not a remote file");
    if (!state.versionSeen) return Fail(&state, line, kVersionKey, "missing");
    return CloseBlock(&state);
}

// Resets *error and reads in 64 KiB chunks. The size limit is tested after each chunk, so at most
// one chunk beyond it is held. A short read ends the loop, and ferror tells a read error from the
// end of the file. *text receives the content even when parsing fails.
int32_t ReadRemoteFile(const std::string& path, std::string* text,
                       std::vector<RemoteSignal>* signals, std::vector<RemoteNote>* warnings,
                       RemoteNote* error) {
    *error = RemoteNote();
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error->text = std::strerror(errno);
        return -1;
    }
    std::string content;
    char chunk[65536];
    int32_t result = 0;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        content.append(chunk, got);
        if (content.size() > kLargestRemoteFileBytes) {
            error->text = "larger than " + std::to_string(kLargestRemoteFileBytes) +
                          " bytes: not a remote file";
            result = -1;
            break;
        }
        if (got < sizeof chunk) {
            if (std::ferror(file)) {
                error->text = std::strerror(errno);
                result = -1;
            }
            break;
        }
    }
    std::fclose(file);
    if (result != 0) return result;
    result = ParseRemoteText(content.data(), content.size(), signals, warnings, error);
    if (text != nullptr) *text = std::move(content);
    return result;
}

std::string FormatRemoteSignal(const RemoteSignal& signal) {
    std::string out = signal.comment.empty() ? "#\n" : "# " + signal.comment + "\n";
    out += "name: " + signal.name + "\n";
    if (signal.type == RemoteParsedSignal) {
        out += "type: parsed\nprotocol: ";
        out += RemoteProtocolName(signal.protocol);
        out += "\n";
        AppendFieldBytes("address", signal.address, &out);
        AppendFieldBytes("command", signal.command, &out);
        return out;
    }
    char text[96];
    std::snprintf(text, sizeof text, "type: raw\nfrequency: %u\nduty_cycle: %.6f\ndata:",
                  signal.frequency, signal.dutyCycle);
    out += text;
    for (uint32_t duration : signal.data) out += " " + std::to_string(duration);
    out += "\n";
    return out;
}

// With no signals this is the header alone, which ParseRemoteText reads back as a file without
// blocks.
std::string FormatRemoteFile(const std::vector<RemoteSignal>& signals) {
    std::string out = kRemoteFileHeader;
    for (const RemoteSignal& signal : signals) out += FormatRemoteSignal(signal);
    return out;
}
