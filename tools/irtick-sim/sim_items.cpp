// The grammar of irtick-sim's items: NAME:FIELD:FIELD..., each field a
// range-checked number, except for the interval list of us: and the path of
// file:.

#include "sim_items.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sim_number.h"

namespace {

// Pause fields are given in milliseconds and stored as microseconds, so "pause:250" becomes
// 250000.
constexpr int64_t kMicrosecondsPerMillisecond = 1000;

// Limits that keep a script's times far inside 64-bit microseconds.
constexpr uint64_t kLargestRepeats = 100000;
// Sony, Samsung and RCA items count all frames sent, so 1 is their least value, while REPEATS
// fields count only the frames after the first and may be 0.
constexpr uint64_t kLargestTimes = 100000;
// 24 hours, 86400000 ms; times 1000 it is 86400000000 microseconds, well inside int64_t.
constexpr uint64_t kLargestPauseMilliseconds = 24 * 3600 * 1000;
// One hour per us: interval, 3600000000 microseconds, which needs the ULL suffix because it does
// not fit in 32 bits.
constexpr uint64_t kLargestIntervalMicroseconds = 3600 * 1000000ULL;
// A recording larger than this is taken for a mistake (a device, a wrong
// file), not read to the end.
constexpr size_t kLargestRecordingBytes = 1024 * 1024;

// Only the first ':' splits the name from the rest, so a file: path may itself contain colons.
constexpr char kFieldSeparator = ':';
constexpr char kIntervalSeparator = ',';

// Where a number field of an item goes.
enum SimField {
    kFieldAddress,
    kFieldCommand,
    kFieldExtended,
    kFieldCount,
    kFieldPauseMilliseconds,
    kFieldData,
    kFieldToggle,
};

// One positional field: its name and inclusive bounds go to TakeNumber, and the accepted value
// goes to StoreField under field.
struct FieldRule {
    const char* name;
    int32_t field;  // a SimField
    uint64_t low;
    uint64_t high;
    bool showHex;   // range given in hex in messages
};

// Enough for sony20, the widest shape with CMD:ADDR:EXT:TIMES; shorter shapes leave the unused
// rules zeroed and never read them.
constexpr int32_t kMostFields = 4;

// The shape of an item made of number fields.
struct FieldItemShape {
    const char* name;           // before the first ':'
    int32_t kind;               // a SimItemKind
    int32_t addressBits;        // Sony
    int32_t extendedBits;       // Sony
    // Given fields must number from requiredFields to fieldCount; for nec that is 2 or 3, so
    // "nec:1" and "nec:1:2:3:4" are both rejected.
    int32_t requiredFields;
    int32_t fieldCount;         // the ones after requiredFields are optional
    // Sony defaults to 3 frames, Samsung and RCA to 1, and Sharp and Denon to 2, the frame and its
    // inverted partner; a REPEATS default of 0 means the first frame alone.
    uint32_t defaultCount;      // of the optional count field, or the fixed count
    const char* syntax;         // for messages
    FieldRule fields[kMostFields];
};

// Names are looked up by exact match and are distinct across this table and kListItemParsers, so
// at most one entry matches any item.
const FieldItemShape kFieldItemShapes[] = {
    {"nec", SimNecItem, 0, 0, 2, 3, 0, "nec:ADDR:CMD[:REPEATS]",
     {{"ADDR", kFieldAddress, 0, 0xFFFF, true},
      {"CMD", kFieldCommand, 0, 0xFF, true},
      {"REPEATS", kFieldCount, 0, kLargestRepeats, false}}},
    {"sony12", SimSonyItem, 5, 0, 2, 3, 3, "sony12:CMD:ADDR[:TIMES]",
     {{"CMD", kFieldCommand, 0, 0x7F, true},
      {"ADDR", kFieldAddress, 0, 0x1F, true},
      {"TIMES", kFieldCount, 1, kLargestTimes, false}}},
    {"sony15", SimSonyItem, 8, 0, 2, 3, 3, "sony15:CMD:ADDR[:TIMES]",
     {{"CMD", kFieldCommand, 0, 0x7F, true},
      {"ADDR", kFieldAddress, 0, 0xFF, true},
      {"TIMES", kFieldCount, 1, kLargestTimes, false}}},
    {"sony20", SimSonyItem, 5, 8, 3, 4, 3, "sony20:CMD:ADDR:EXT[:TIMES]",
     {{"CMD", kFieldCommand, 0, 0x7F, true},
      {"ADDR", kFieldAddress, 0, 0x1F, true},
      {"EXT", kFieldExtended, 0, 0xFF, true},
      {"TIMES", kFieldCount, 1, kLargestTimes, false}}},
    {"samsung", SimSamsungItem, 0, 0, 2, 3, 1, "samsung:ADDR:CMD[:TIMES]",
     {{"ADDR", kFieldAddress, 0, 0xFF, true},
      {"CMD", kFieldCommand, 0, 0xFF, true},
      {"TIMES", kFieldCount, 1, kLargestTimes, false}}},
    {"jvc", SimJvcItem, 0, 0, 2, 3, 0, "jvc:ADDR:CMD[:REPEATS]",
     {{"ADDR", kFieldAddress, 0, 0xFF, true},
      {"CMD", kFieldCommand, 0, 0xFF, true},
      {"REPEATS", kFieldCount, 0, kLargestRepeats, false}}},
    {"lg", SimLgItem, 0, 0, 1, 2, 0, "lg:DATA28[:REPEATS]",
     {{"DATA28", kFieldData, 0, 0xFFFFFFF, true},
      {"REPEATS", kFieldCount, 0, kLargestRepeats, false}}},
    // count: the one frame; Sharp's: the pair.
    {"kaseikyo", SimKaseikyoItem, 0, 0, 2, 2, 1, "kaseikyo:VENDOR:DATA32",
     {{"VENDOR", kFieldAddress, 0, 0xFFFF, true},
      {"DATA32", kFieldData, 0, 0xFFFFFFFF, true}}},
    {"sharp", SimSharpItem, 0, 0, 2, 2, 2, "sharp:ADDR:CMD",
     {{"ADDR", kFieldAddress, 0, 0x1F, true},
      {"CMD", kFieldCommand, 0, 0xFF, true}}},
    {"denon", SimDenonItem, 0, 0, 2, 2, 2, "denon:ADDR:CMD",
     {{"ADDR", kFieldAddress, 0, 0x1F, true},
      {"CMD", kFieldCommand, 0, 0xFF, true}}},
    {"nec42", SimNec42Item, 0, 0, 2, 3, 0, "nec42:ADDR:CMD[:REPEATS]",
     {{"ADDR", kFieldAddress, 0, 0x1FFF, true},
      {"CMD", kFieldCommand, 0, 0xFF, true},
      {"REPEATS", kFieldCount, 0, kLargestRepeats, false}}},
    {"rca", SimRcaItem, 0, 0, 2, 3, 1, "rca:ADDR:CMD[:TIMES]",
     {{"ADDR", kFieldAddress, 0, 0xF, true},
      {"CMD", kFieldCommand, 0, 0xFF, true},
      {"TIMES", kFieldCount, 1, kLargestTimes, false}}},
    {"rc5", SimRc5Item, 0, 0, 2, 3, 0, "rc5:ADDR:CMD[:TOGGLE]",
     {{"ADDR", kFieldAddress, 0, 0x1F, true},
      {"CMD", kFieldCommand, 0, 0x7F, true},
      {"TOGGLE", kFieldToggle, 0, 1, false}}},
    {"rc6", SimRc6Item, 0, 0, 2, 3, 0, "rc6:ADDR:CMD[:TOGGLE]",
     {{"ADDR", kFieldAddress, 0, 0xFF, true},
      {"CMD", kFieldCommand, 0, 0xFF, true},
      {"TOGGLE", kFieldToggle, 0, 1, false}}},
    {"pause", SimPauseItem, 0, 0, 1, 1, 0, "pause:MS",
     {{"MS", kFieldPauseMilliseconds, 0, kLargestPauseMilliseconds, false}}},
};

// Each range in the table fits in 32 bits (the widest is DATA32's 0xFFFFFFFF), so the uint32_t
// casts keep every accepted value.
void StoreField(int32_t field, uint64_t value, SimItem* item) {
    switch (field) {
        case kFieldAddress:
            item->address = static_cast<uint32_t>(value);
            break;
        case kFieldCommand:
            item->command = static_cast<uint32_t>(value);
            break;
        case kFieldExtended:
            item->extended = static_cast<uint32_t>(value);
            break;
        case kFieldCount:
            item->count = static_cast<uint32_t>(value);
            break;
        case kFieldPauseMilliseconds:
            item->pauseMicroseconds = static_cast<int64_t>(value) * kMicrosecondsPerMillisecond;
            break;
        case kFieldData:
            item->data = static_cast<uint32_t>(value);
            break;
        case kFieldToggle:
            item->toggle = static_cast<uint32_t>(value);
            break;
    }
}

// Fields are matched to rules by position; on a false return the item may already hold the kind
// and some fields.
bool ParseFieldItem(const FieldItemShape& shape, const std::string& rest, SimItem* item,
                    std::string* problem) {
    std::vector<std::string> texts = SplitText(rest, kFieldSeparator);
    int32_t given = static_cast<int32_t>(texts.size());
    if (given < shape.requiredFields || given > shape.fieldCount) {
        *problem = std::string("expected ") + shape.syntax;
        return false;
    }
    item->kind = shape.kind;
    item->addressBits = shape.addressBits;
    item->extendedBits = shape.extendedBits;
    // Set before the fields are read, so a given count field replaces the default and an omitted
    // one keeps it.
    item->count = shape.defaultCount;
    for (int32_t i = 0; i < given; i++) {
        const FieldRule& rule = shape.fields[i];
        uint64_t value = 0;
        if (!TakeNumber(texts[i], rule.name, rule.low, rule.high, rule.showHex, &value, problem)) {
            return false;
        }
        StoreField(rule.field, value, item);
    }
    return true;
}
// A low bound of 1 rejects zero-length intervals; if a later interval fails, the ones before it
// stay in the vector.
bool ParseMicrosItem(const std::string& rest, SimItem* item, std::string* problem) {
    item->kind = SimMicrosItem;
    for (const std::string& text : SplitText(rest, kIntervalSeparator)) {
        uint64_t value = 0;
        if (!TakeNumber(text, "interval", 1, kLargestIntervalMicroseconds, false, &value,
                        problem)) {
            return false;
        }
        item->intervalsMicroseconds.push_back(static_cast<int64_t>(value));
    }
    return true;
}

// Reads in 4096-byte chunks and checks the size after each append, so a file of exactly 1048576
// bytes passes (256 full chunks, then a read of 0) and one of 1048577 bytes fails on its 257th
// chunk.
bool ReadRecording(const std::string& path, std::vector<uint8_t>* bytes, std::string* problem) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *problem = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    unsigned char chunk[4096];
    bool ok = true;
    for (;;) {
        size_t got = std::fread(chunk, 1, sizeof chunk, file);
        bytes->insert(bytes->end(), chunk, chunk + got);
        if (bytes->size() > kLargestRecordingBytes) {
            *problem = path + " is larger than " + std::to_string(kLargestRecordingBytes) +
                       " bytes";
            ok = false;
            break;
        }
        // A short read ends the loop either way; ferror tells a read error from end of file.
        if (got < sizeof chunk) {
            if (std::ferror(file)) {
                *problem = "cannot read " + path + ": " + std::strerror(errno);
                ok = false;
            }
            break;
        }
    }
    // Reached on every path after a successful open, including the size-limit failure.
    std::fclose(file);
    return ok;
}

bool ParseFileItem(const std::string& rest, SimItem* item, std::string* problem) {
    item->kind = SimFileItem;
    // Checked here so that "file:" reports the expected syntax instead of an fopen error on an
    // empty path.
    if (rest.empty()) {
        *problem = "expected file:PATH";
        return false;
    }
    return ReadRecording(rest, &item->recordedBytes, problem);
}

// Items whose fields are not all numbers of their own.
struct ListItemParser {
    const char* name;
    const char* syntax;
    bool (*parse)(const std::string& rest, SimItem* item, std::string* problem);
};

const ListItemParser kListItemParsers[] = {
    {"us", "us:N,N,...", ParseMicrosItem},
    {"file", "file:PATH", ParseFileItem},
};

}  // namespace

// Example: "pause" has no ':', so name is "pause" and hasFields is false; the shape is found, ok
// stays false and the message becomes "bad item 'pause': expected pause:MS".
bool ParseSimItem(const std::string& text, SimItem* item, std::string* message) {
    // Kept whether or not parsing succeeds.
    item->text = text;
    size_t separator = text.find(kFieldSeparator);
    if (separator == std::string::npos) {
        separator = text.size();
    }
    std::string name = text.substr(0, separator);
    bool hasFields = separator < text.size();
    std::string rest = hasFields ? text.substr(separator + 1) : std::string();
    std::string problem;
    const char* syntax = nullptr;
    bool ok = false;
    for (const FieldItemShape& shape : kFieldItemShapes) {
        if (name == shape.name) {
            syntax = shape.syntax;
            // Without fields the parser is not called, so the item is left as it was apart from
            // text.
            ok = hasFields && ParseFieldItem(shape, rest, item, &problem);
        }
    }
    for (const ListItemParser& parser : kListItemParsers) {
        if (name == parser.name) {
            syntax = parser.syntax;
            ok = hasFields && parser.parse(rest, item, &problem);
        }
    }
    // Neither table knew the name, which takes priority over any syntax message.
    if (syntax == nullptr) {
        *message = "unknown item '" + text + "' (try --help)";
        return false;
    }
    // Replaces the empty problem left when no parser ran.
    if (!hasFields) {
        problem = std::string("expected ") + syntax;
    }
    if (!ok) {
        *message = "bad item '" + text + "': " + problem;
    }
    return ok;
}

