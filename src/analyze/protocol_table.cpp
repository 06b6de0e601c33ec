// The protocols: their names and their matchers.
#include "analyze_match.h"

namespace {

// ProtocolName indexes this array by the protocol value, so entry i is the name of protocol i. The
// matcher table below reads its protocol values from its own entries, so its order does not have
// to follow this one.
const char* const kProtocolNames[kProtocolCount] = {
    "NEC", "Samsung32", "JVC", "LG", "Kaseikyo", "Sharp", "Sony", "RC5", "RC6",
    "Denon", "NEC42", "RCA",
};

// Returned for any protocol value outside 0 .. kProtocolCount - 1, negative values included.
const char kUnknownProtocolName[] = "?";

// Tried in this order; on equal cost the earlier one's reading is kept.
const ProtocolMatcher kMatchers[] = {
    {ProtocolNec, MatchNecFrames, MatchNecRepeat, FrameStartLongLeader},
    {ProtocolSamsung32, MatchSamsungFrames, nullptr, FrameStartLongLeader},
    {ProtocolJvc, MatchJvcFrames, MatchJvcRepeat, FrameStartShortLeader},
    {ProtocolLg, MatchLgFrames, MatchNecRepeat, FrameStartLongLeader},
    {ProtocolKaseikyo, MatchKaseikyoFrames, nullptr, FrameStartLongLeader},
    {ProtocolSharp, MatchSharpFrames, nullptr, FrameStartPair},
    {ProtocolSony, MatchSonyFrames, nullptr, FrameStartShortLeader},
    {ProtocolRc5, MatchRc5Frames, nullptr, FrameStartBits},
    {ProtocolRc6, MatchRc6Frames, nullptr, FrameStartShortLeader},
    {ProtocolNec42, MatchNec42Frames, MatchNecRepeat, FrameStartLongLeader},
    {ProtocolRca, MatchRcaFrames, nullptr, FrameStartLongLeader},
};

}  // namespace

const char* ProtocolName(int32_t protocol) {
    if (protocol < 0 || protocol >= kProtocolCount) {
        return kUnknownProtocolName;
    }
    return kProtocolNames[protocol];
}

// Writes the number of matchers (eleven here) to *count and returns the static table. The table
// lives as long as the program, so callers may keep the pointer.
const ProtocolMatcher* ListProtocolMatchers(int32_t* count) {
    *count = static_cast<int32_t>(sizeof kMatchers / sizeof kMatchers[0]);
    return kMatchers;
}
