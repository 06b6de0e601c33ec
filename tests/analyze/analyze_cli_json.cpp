/*
 * A recursive-descent JSON reader for tests: ParseJson starts a JsonReader at offset 0, and
 * ReadValue dispatches on the first non-blank character to the object, array, string, word or
 * number readers, each advancing the shared offset. The first failure's message and its offset are
 * kept in the reader and handed back to the caller. Objects keep their members in text order,
 * duplicates included, and FindMember returns the first match. ParseJsonLines parses each line of
 * a text and records a test failure for any line that is not JSON.
 */
#include "analyze_cli_json.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// State shared by every reader. text is a reference, so the caller's string must outlive the
// reader. at is the next unread offset, and problem holds only the first failure.
struct JsonReader {
    const std::string& text;
    size_t at;
    std::string problem;
};

void SkipBlanks(JsonReader* reader)
{
    while (reader->at < reader->text.size() &&
           std::string(" \t\r\n").find(reader->text[reader->at]) != std::string::npos) {
        ++reader->at;
    }
}

// Only the first message is kept, so the innermost cause survives while callers unwind returning
// false. It always returns false, so callers can write return Fail(...).
bool Fail(JsonReader* reader, const std::string& what)
{
    if (reader->problem.empty()) {
        reader->problem = what + " at offset " + std::to_string(reader->at);
    }
    return false;
}

// Skips blanks and consumes the character only on a match. On no match, at stays after the blanks
// and no problem is recorded, so the caller decides whether that is an error.
bool Take(JsonReader* reader, char wanted)
{
    SkipBlanks(reader);
    if (reader->at < reader->text.size() && reader->text[reader->at] == wanted) {
        ++reader->at;
        return true;
    }
    return false;
}

bool ReadValue(JsonReader* reader, JsonValue* value);

// The character of a one-letter escape: \" \\ \/ \b \f \n \r \t.
const std::pair<char, char> kSimpleEscapes[] = {{'"', '"'},  {'\\', '\\'}, {'/', '/'},
                                                {'b', '\b'}, {'f', '\f'},   {'n', '\n'},
                                                {'r', '\r'}, {'t', '\t'}};

// \uXXXX outside the surrogates, appended as UTF-8.
bool ReadUnicodeEscape(JsonReader* reader, std::string* out)
{
    if (reader->at + 4 > reader->text.size()) return Fail(reader, "short \\u escape");
    const std::string digits = reader->text.substr(reader->at, 4);
    if (digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return Fail(reader, "bad \\u escape");
    }
    reader->at += 4;
    // For example, "00e9" gives 0xE9, which is below 0x800, so it becomes the two bytes 0xC3 0xA9.
    const unsigned code = static_cast<unsigned>(std::stoul(digits, nullptr, 16));
    // Surrogate pairs are rejected, so characters above U+FFFF cannot be written as escapes.
    if (code >= 0xD800 && code <= 0xDFFF) return Fail(reader, "surrogate escape");
    if (code < 0x80) {
        out->push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (code >> 6)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xE0 | (code >> 12)));
        out->push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
    return true;
}

bool ReadString(JsonReader* reader, std::string* out)
{
    if (!Take(reader, '"')) return Fail(reader, "string expected");
    while (reader->at < reader->text.size()) {
        const char character = reader->text[reader->at++];
        if (character == '"') return true;
        // Raw bytes below 0x20 must be escaped inside a string. Bytes of 0x80 and above pass
        // through unchanged.
        if (static_cast<unsigned char>(character) < 0x20) return Fail(reader, "control character");
        if (character == '\\') {
            // A backslash as the last character breaks out of the loop to the unterminated-string
            // failure.
            if (reader->at >= reader->text.size()) break;
            const char escaped = reader->text[reader->at++];
            if (escaped == 'u') {
                if (!ReadUnicodeEscape(reader, out)) return false;
                continue;
            }
            bool known = false;
            for (const auto& simple : kSimpleEscapes) {
                if (simple.first == escaped) {
                    out->push_back(simple.second);
                    known = true;
                }
            }
            if (!known) return Fail(reader, "bad escape");
            continue;
        }
        out->push_back(character);
    }
    return Fail(reader, "unterminated string");
}

// Accepts an optional minus, integer digits and an optional fraction. Exponents are not read, so
// "1e5" stops at the "e" and the caller's next check fails. numberText keeps the exact spelling
// for comparison: "-0.50" stays "-0.50", while number is -0.5.
bool ReadNumber(JsonReader* reader, JsonValue* value)
{
    const size_t start = reader->at;
    const std::string& text = reader->text;
    if (reader->at < text.size() && text[reader->at] == '-') ++reader->at;
    const size_t digits = reader->at;
    while (reader->at < text.size() && std::isdigit(static_cast<unsigned char>(text[reader->at]))) {
        ++reader->at;
    }
    if (reader->at == digits) return Fail(reader, "number expected");
    // "0" alone passes. "01" fails because the digit run starts with a zero and has two digits.
    if (text[digits] == '0' && reader->at - digits > 1) return Fail(reader, "leading zero");
    if (reader->at < text.size() && text[reader->at] == '.') {
        const size_t fraction = ++reader->at;
        while (reader->at < text.size() &&
               std::isdigit(static_cast<unsigned char>(text[reader->at]))) {
            ++reader->at;
        }
        if (reader->at == fraction) return Fail(reader, "digits after the point expected");
    }
    value->kind = JsonNumber;
    value->numberText = text.substr(start, reader->at - start);
    value->number = std::strtod(value->numberText.c_str(), nullptr);
    return true;
}

bool ReadWord(JsonReader* reader, const std::string& word)
{
    // ReadValue checked only the first letter. This compares the whole word, so "nul" or "tru"
    // fails.
    if (reader->text.compare(reader->at, word.size(), word) != 0) return Fail(reader, "bad word");
    reader->at += word.size();
    return true;
}

bool ReadArray(JsonReader* reader, JsonValue* value)
{
    value->kind = JsonArray;
    // ReadValue already consumed the opening bracket. An empty array ends here, and a trailing
    // comma fails: after "[1," ReadValue finds ']' and ReadNumber reports "number expected".
    if (Take(reader, ']')) return true;
    do {
        value->items.emplace_back();
        if (!ReadValue(reader, &value->items.back())) return false;
    } while (Take(reader, ','));
    return Take(reader, ']') || Fail(reader, "] expected");
}

bool ReadObject(JsonReader* reader, JsonValue* value)
{
    value->kind = JsonObject;
    if (Take(reader, '}')) return true;
    do {
        std::string key;
        SkipBlanks(reader);
        if (!ReadString(reader, &key)) return false;
        if (!Take(reader, ':')) return Fail(reader, ": expected");
        // The member is appended before its value is read, so on failure the object keeps a
        // partial last member.
        value->members.emplace_back(key, JsonValue());
        if (!ReadValue(reader, &value->members.back().second)) return false;
    } while (Take(reader, ','));
    return Take(reader, '}') || Fail(reader, "} expected");
}

bool ReadValue(JsonReader* reader, JsonValue* value)
{
    SkipBlanks(reader);
    if (reader->at >= reader->text.size()) return Fail(reader, "value expected");
    switch (reader->text[reader->at]) {
        case '{': ++reader->at; return ReadObject(reader, value);
        case '[': ++reader->at; return ReadArray(reader, value);
        case '"': value->kind = JsonString; return ReadString(reader, &value->text);
        case 'n': value->kind = JsonNull; return ReadWord(reader, "null");
        case 't': value->kind = JsonBool; value->boolean = true; return ReadWord(reader, "true");
        case 'f': value->kind = JsonBool; return ReadWord(reader, "false");
        default: return ReadNumber(reader, value);
    }
}

}  // namespace

bool ParseJson(const std::string& text, JsonValue* value, std::string* problem)
{
    JsonReader reader{text, 0, std::string()};
    *value = JsonValue();
    bool parsed = ReadValue(&reader, value);
    SkipBlanks(&reader);
    // Non-blank text after the value fails the whole parse, for example "{} x".
    if (parsed && reader.at != text.size()) parsed = Fail(&reader, "text after the value");
    // problem is written only on failure, so on success the caller's string is left untouched.
    if (!parsed) *problem = reader.problem;
    return parsed;
}

const JsonValue* FindMember(const JsonValue& object, const std::string& key)
{
    for (const auto& member : object.members) {
        if (member.first == key) return &member.second;
    }
    return nullptr;
}

std::vector<std::string> KeysOf(const JsonValue& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object.members) keys.push_back(member.first);
    return keys;
}

std::vector<JsonValue> ParseJsonLines(const std::string& text)
{
    std::vector<JsonValue> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // A trailing carriage return is stripped so CRLF output parses, and empty lines are
        // skipped.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        start = end + 1;
        if (line.empty()) continue;
        JsonValue value;
        std::string problem;
        if (ParseJson(line, &value, &problem)) {
            values.push_back(value);
        } else {
            // A bad line marks the test failed but parsing goes on, so the result holds only the
            // lines that parsed.
            ADD_FAILURE() << "not JSON (" << problem << "): " << line;
        }
    }
    return values;
}
