// Sharp's frame layout, which the simulator sends, the engine reads and the
// --sim script writes back: 15 bits, the first sent in bit 0: 5 address
// bits, 8 command bits, the expansion bit (1 in the first frame) and the
// check bit (0 in the first frame).  The second frame of the pair has
// command, expansion and check inverted; the address stays.
#pragma once

#include <cstdint>

constexpr int32_t kSharpBits = 15;
constexpr int32_t kSharpAddressBits = 5;
constexpr uint64_t kSharpAddressMask = (1u << kSharpAddressBits) - 1;
constexpr uint64_t kSharpCommandMask = 0xFF;
constexpr int32_t kSharpExpansionBit = 13;
constexpr int32_t kSharpCheckBit = 14;
// Bits 5..14: what the second frame inverts.
constexpr uint64_t kSharpInvertedBits = 0x7FE0;
// Expansion and check as the first frame of a pair has them.
constexpr uint64_t kSharpMarkerMask = (1u << kSharpExpansionBit) | (1u << kSharpCheckBit);
constexpr uint64_t kSharpFirstMarker = 1u << kSharpExpansionBit;
