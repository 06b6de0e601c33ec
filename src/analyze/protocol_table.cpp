// The protocols: their names and their matchers.
#include "analyze_match.h"

namespace {

const char* const kProtocolNames[kProtocolCount] = {
    "NEC", "Samsung32", "JVC", "LG", "Kaseikyo", "Sharp", "Sony", "RC5", "RC6",
};

const char kUnknownProtocolName[] = "?";

// Tried in this order; on equal cost the earlier one's reading is kept.
const ProtocolMatcher kMatchers[] = {
    {ProtocolNec, MatchNecFrames, MatchNecRepeat},
    {ProtocolSamsung32, MatchSamsungFrames, nullptr},
    {ProtocolJvc, MatchJvcFrames, MatchJvcRepeat},
    {ProtocolLg, MatchLgFrames, MatchLgRepeat},
    {ProtocolKaseikyo, MatchKaseikyoFrames, nullptr},
    {ProtocolSharp, MatchSharpFrames, nullptr},
    {ProtocolSony, MatchSonyFrames, nullptr},
    {ProtocolRc5, MatchRc5Frames, nullptr},
    {ProtocolRc6, MatchRc6Frames, nullptr},
};

}  // namespace

const char* ProtocolName(int32_t protocol) {
    if (protocol < 0 || protocol >= kProtocolCount) {
        return kUnknownProtocolName;
    }
    return kProtocolNames[protocol];
}

const ProtocolMatcher* ListProtocolMatchers(int32_t* count) {
    *count = static_cast<int32_t>(sizeof kMatchers / sizeof kMatchers[0]);
    return kMatchers;
}
