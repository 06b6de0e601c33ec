// How a frame's numbers are written in every form: the payload's
// hexadecimal digits, the widths of the address and command in the text
// form's columns, and the intervals of unclaimed runs in microseconds.

#include "analyze_report.h"

#include <cstdio>
#include <cstring>

namespace {

// NEC gives 2 address digits: a 16-bit NEC address (above 0xFF) widens to
// 4 where it is printed.
const FieldDigits kFieldDigits[kProtocolCount] = {
    // address  command
    {2, 2},  // NEC
    {2, 2},  // Samsung32
    {2, 2},  // JVC
    {2, 4},  // LG: 8-bit address, 16-bit command
    {2, 3},  // Kaseikyo: genres, 10-bit data
    {2, 2},  // Sharp
    {2, 2},  // Sony
    {2, 2},  // RC5
    {2, 2},  // RC6
    {2, 2},  // Denon
    {4, 2},  // NEC42: 13-bit address
    {1, 2},  // RCA: 4-bit address
};

const FieldDigits kNoDigits = {0, 0};

// Decimal digits of the longest interval a byte gives (255 x 64 us), and
// its terminating zero.
constexpr size_t kIntervalTextSize = 6;

// Sony's data holds the measured bits; irtick prints them in five digits.
constexpr int32_t kSonyDataDigits = 5;
constexpr int32_t kBitsPerDigit = 4;

const char* IntervalText(uint8_t byte)
{
    // Made once: an unclaimed run prints one per byte, and noise is mostly
    // unclaimed bytes.
    static const auto texts = [] {
        struct Texts {
            char text[kByteValueCount][kIntervalTextSize];
        } made;
        for (int32_t value = 0; value < kByteValueCount; ++value) {
            std::snprintf(made.text[value], kIntervalTextSize, "%d", value * kTickMicroseconds);
        }
        return made;
    }();
    return texts.text[byte];
}

}  // namespace

FieldDigits ProtocolFieldDigits(int32_t protocol)
{
    if (protocol < 0 || protocol >= kProtocolCount) return kNoDigits;
    return kFieldDigits[protocol];
}

std::string FormatFrameData(const DecodedFrame& frame)
{
    int32_t digits = (frame.bits + kBitsPerDigit - 1) / kBitsPerDigit;
    if (frame.protocol == ProtocolSony) digits = kSonyDataDigits;
    if (digits < 1) digits = 1;
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(digits),
                  static_cast<unsigned long long>(frame.data));
    return text;
}

void AppendIntervalText(std::string* line, uint8_t byte, size_t width)
{
    const char* text = IntervalText(byte);
    const size_t length = std::strlen(text);
    if (length < width) line->append(width - length, ' ');
    line->append(text, length);
}
