// The checksum search over the messages of one shape (see
// analyze_engine.h).  Each message costs a fixed number of closures,
// each linear in its bits.
#include "analyze_engine.h"

namespace {

constexpr int32_t kBitsPerNibble = 4;
constexpr int32_t kBitsPerByte = 8;

// Every scope is seeded with each of these operations, crossed with both moduli, both bit orders
// and each form that applies.
const int32_t kOperations[] = {ChecksumSumOfBytes, ChecksumXorOfBytes, ChecksumSumOfNibbles,
                               ChecksumXorOfNibbles};
// With 256 the checksum is the message's last byte; with 16 it is the last nibble.
const int32_t kModuli[] = {256, 16};
const int32_t kForms[] = {ChecksumPlain, ChecksumNegated, ChecksumInverted};

bool IsSum(int32_t operation) {
    return operation == ChecksumSumOfBytes || operation == ChecksumSumOfNibbles;
}

// The nibbles of `bits` in the order received, each in the bit order's
// sense (lsb first: a nibble's first bit is its lowest).
std::vector<uint32_t> Nibbles(const std::string& bits, bool lsbFirst) {
    std::vector<uint32_t> nibbles;
    for (size_t first = 0; first + kBitsPerNibble <= bits.size(); first += kBitsPerNibble) {
        uint32_t value = 0;
        for (int32_t bit = 0; bit < kBitsPerNibble; ++bit) {
            if (bits[first + static_cast<size_t>(bit)] != '1') continue;
            value |= lsbFirst ? (1u << bit) : (1u << (kBitsPerNibble - 1 - bit));
        }
        nibbles.push_back(value);
    }
    return nibbles;
}

// Byte k of the nibbles: lsb first its low nibble came first.
uint32_t ByteOf(const std::vector<uint32_t>& nibbles, size_t byte, bool lsbFirst) {
    const uint32_t first = nibbles[2 * byte];
    const uint32_t second = nibbles[2 * byte + 1];
    return lsbFirst ? (first | second << 4) : (first << 4 | second);
}

}  // namespace

// Tries one closure on one message. For example, with modulo 16, a plain sum of nibbles, msb first
// and bits 0011 0101 1000, the nibbles are 3, 5 and 8, and the data sum 3 + 5 = 8 equals the
// target 8, so the closure holds.
bool ClosureHolds(const ChecksumClosure& closure, const std::string& bits) {
    const bool lastByte = closure.modulo == 256;
    const int32_t unit = lastByte ? kBitsPerByte : kBitsPerNibble;
    // The length must be whole units, with at least one unit of data ahead of the checksum unit.
    if (bits.size() % static_cast<size_t>(unit) != 0 || bits.size() < 2 * static_cast<size_t>(unit)) {
        return false;
    }
    const std::vector<uint32_t> nibbles = Nibbles(bits, closure.lsbFirst);
    // The data: every nibble before the checksum's.
    const size_t dataNibbles = nibbles.size() - (lastByte ? 2 : 1);
    const uint32_t target = lastByte ? ByteOf(nibbles, dataNibbles / 2, closure.lsbFirst) : nibbles.back();
    uint32_t value = 0;
    const bool bytes = closure.operation == ChecksumSumOfBytes || closure.operation == ChecksumXorOfBytes;
    // For byte operations with an odd number of data nibbles, the integer division leaves the last
    // data nibble out. For example, 16 bits at modulo 16 give 3 data nibbles, but only byte 0 is
    // summed.
    const size_t units = bytes ? dataNibbles / 2 : dataNibbles;
    for (size_t index = 0; index < units; ++index) {
        const uint32_t part = bytes ? ByteOf(nibbles, index, closure.lsbFirst) : nibbles[index];
        value = IsSum(closure.operation) ? value + part : value ^ part;
    }
    const uint32_t mask = static_cast<uint32_t>(closure.modulo - 1);
    // The arithmetic is 32-bit unsigned and the mask keeps only the low bits. For example, a sum
    // of 0x13 gives 0xED when negated and 0xEC when inverted at modulo 256.
    switch (closure.form) {
        case ChecksumNegated: value = 0u - value; break;
        case ChecksumInverted: value = ~value; break;
        default: break;
    }
    return (value & mask) == target;
}

// Lists the bit counts of the sections in order. Two messages are compared by this list, not by
// their bits.
std::vector<int32_t> MessageShape(const LongMessage& message) {
    std::vector<int32_t> shape;
    for (const MessageSection& section : message.sections) shape.push_back(static_cast<int32_t>(section.bits.size()));
    return shape;
}

namespace {

std::string AllBits(const LongMessage& message) {
    std::string bits;
    for (const MessageSection& section : message.sections) bits += section.bits;
    return bits;
}

const std::string& ScopeBits(const LongMessage& message, int32_t scope, const std::string& all) {
    return scope == kWholeMessage ? all : message.sections[static_cast<size_t>(scope)].bits;
}

}  // namespace

// The first call fixes the shape and the candidate closures. Every later call with the same shape
// keeps only the closures that still hold. Each scope gets 40 closures: per modulus, 2 sums × 2
// orders × 3 forms plus 2 xors × 2 orders × 2 forms.
void AddChecksumMessage(ChecksumSearch* search, const LongMessage& message) {
    const std::string all = AllBits(message);
    if (!search->started) {
        search->started = true;
        search->sectionBits = MessageShape(message);
        search->firstBits = all;
        const int32_t sections = static_cast<int32_t>(message.sections.size());
        // Each section alone, then (with more than one) the whole message.
        for (int32_t scope = 0; scope <= sections; ++scope) {
            const int32_t closureScope = scope == sections ? kWholeMessage : scope;
            if (closureScope == kWholeMessage && sections == 1) break;
            for (int32_t modulo : kModuli) {
                for (int32_t operation : kOperations) {
                    for (bool lsbFirst : {true, false}) {
                        for (int32_t form : kForms) {
                            // Negation is tried only for sums.
                            if (!IsSum(operation) && form == ChecksumNegated) continue;
                            ChecksumClosure closure;
                            closure.scope = closureScope;
                            closure.lsbFirst = lsbFirst;
                            closure.operation = operation;
                            closure.modulo = modulo;
                            closure.form = form;
                            search->holding.push_back(closure);
                        }
                    }
                }
            }
        }
    }
    // Messages of any other shape are neither counted nor checked.
    if (MessageShape(message) != search->sectionBits) return;
    ++search->messages;
    // Repeats of the first message's bits leave this count unchanged, because they cannot rule a
    // closure out.
    if (all != search->firstBits) ++search->differing;
    std::vector<ChecksumClosure> kept;
    for (const ChecksumClosure& closure : search->holding) {
        if (ClosureHolds(closure, ScopeBits(message, closure.scope, all))) kept.push_back(closure);
    }
    search->holding.swap(kept);
}

// Returns the first surviving closure for the scope, in seeding order: modulo 256 before 16, sum
// of bytes first, lsb first, and plain form first.
bool FindSectionClosure(const ChecksumSearch& search, int32_t scope, ChecksumClosure* closure) {
    // The first message and one that differs from it.
    if (search.differing + 1 < kFewestChecksumMessages) return false;
    for (const ChecksumClosure& held : search.holding) {
        if (held.scope != scope) continue;
        *closure = held;
        return true;
    }
    return false;
}

const char* DescribeChecksumOperation(int32_t operation) {
    switch (operation) {
        case ChecksumXorOfBytes: return "xor of bytes";
        case ChecksumSumOfNibbles: return "sum of nibbles";
        case ChecksumXorOfNibbles: return "xor of nibbles";
        // Any operation value not listed above, ChecksumSumOfBytes included, is described as a sum
        // of bytes.
        default: return "sum of bytes";
    }
}

const char* DescribeChecksumForm(int32_t form) {
    switch (form) {
        case ChecksumNegated: return "twos_complement";
        case ChecksumInverted: return "inverted";
        default: return "plain";
    }
}
