// What closes a message: the usual checksums of air conditioners, tried
// over the messages of one shape (the same sections with the same bit
// counts) until one holds for all of them.
//
// A closure is computed over the bytes (or nibbles) of one section, or of
// the whole message's bits taken together, in one bit order (each byte's
// first bit as its lowest, or as its highest): the sum of the bytes, the
// sum of the nibbles or their XOR, modulo 256 in the last byte or modulo 16
// in the last nibble received, plain, inverted or as its two's complement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "message_reader.h"

enum ChecksumOperation : int32_t {
    ChecksumSumOfBytes,
    ChecksumXorOfBytes,
    ChecksumSumOfNibbles,
    ChecksumXorOfNibbles,
};

enum ChecksumForm : int32_t { ChecksumPlain, ChecksumNegated, ChecksumInverted };

// The whole message, as the scope of a closure.
constexpr int32_t kWholeMessage = -1;

struct ChecksumClosure {
    int32_t scope = kWholeMessage;  // a section's index, or kWholeMessage
    bool lsbFirst = true;
    int32_t operation = ChecksumSumOfBytes;  // a ChecksumOperation
    int32_t modulo = 256;                    // 256: the last byte; 16: the last nibble
    int32_t form = ChecksumPlain;            // a ChecksumForm
};

// The search over the messages of one shape.  A closure is reported once it
// has held for kFewestChecksumMessages messages that differ.
constexpr int64_t kFewestChecksumMessages = 2;

struct ChecksumSearch {
    bool started = false;
    std::vector<int32_t> sectionBits;      // the shape
    std::vector<ChecksumClosure> holding;  // closures that held for every message so far
    std::string firstBits;                 // the first message's bits, all sections
    int64_t messages = 0;
    int64_t differing = 0;                 // messages whose bits differ from the first's
};

// The shape of a message: its sections' bit counts.
std::vector<int32_t> MessageShape(const LongMessage& message);

// Tries the closures on one more message of the search's shape.
void AddChecksumMessage(ChecksumSearch* search, const LongMessage& message);

// The closures that have held for every message, per section and for the
// whole message (the first in the order tried), once the messages differ
// enough; false where none.
bool FindSectionClosure(const ChecksumSearch& search, int32_t scope, ChecksumClosure* closure);

// True when the closure holds for the bits (a section's, or the whole
// message's).
bool ClosureHolds(const ChecksumClosure& closure, const std::string& bits);

// "sum of bytes mod 256, lsb first, two's complement"-like words.
const char* DescribeChecksumOperation(int32_t operation);
const char* DescribeChecksumForm(int32_t form);
