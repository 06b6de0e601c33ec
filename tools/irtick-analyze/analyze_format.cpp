// How a frame's numbers are written in every form: the payload's
// hexadecimal digits, and the widths of the address and command in the text
// form's columns.

#include "analyze_report.h"

#include <cstdio>

namespace {

// NEC gives 2 address digits: a 16-bit NEC address (above 0xFF) widens to
// 4 where it is printed.  LG and Kaseikyo have neither (0 digits).
const FieldDigits kFieldDigits[kProtocolCount] = {
    // address  command
    {2, 2},  // NEC
    {2, 2},  // Samsung32
    {2, 2},  // JVC
    {0, 0},  // LG
    {0, 0},  // Kaseikyo
    {2, 2},  // Sharp
    {2, 2},  // Sony
    {2, 2},  // RC5
    {2, 2},  // RC6
};

const FieldDigits kNoDigits = {0, 0};

// Sony's data holds the measured bits; irtick prints them in five digits.
constexpr int32_t kSonyDataDigits = 5;
constexpr int32_t kBitsPerDigit = 4;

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
