// Signals of real air-conditioner remotes with the sections an independent
// decode read from their timings (message_corpus_cases.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct CorpusMessageCase {
    const char* file;         // the source file in the corpus
    const char* button;
    const char* bytesHex;     // the receiver's bytes, two hex digits each
    int32_t sectionCount;
    const char* const* sectionBits;  // bitstrings in the order received
    const int64_t* sectionStarts;    // stream index of each section's first value
};

extern const CorpusMessageCase kCorpusMessageCases[];
extern const size_t kCorpusMessageCaseCount;

// Two hexadecimal digits per byte, as the corpus writes a signal's bytes.
std::vector<uint8_t> BytesFromHex(const std::string& hex);

// The bit positions at which the bitstrings differ from the first, as
// irtick-analyze --diff lists them ("3, 40-42"), or "none".
std::string ChangingBitRanges(const std::vector<std::string>& bitstrings);
