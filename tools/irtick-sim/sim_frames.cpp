// Pulse-distance frames (NEC, Sony, Samsung32, JVC, LG, Kaseikyo, Sharp,
// Denon, NEC42, RCA):
// each bit is a burst and a space, its value the length of the period from
// its burst's start to the next burst's start.  The receiver reports burst
// starts only, so a frame is its leader period (if any), the bit periods in
// sending order and, for most protocols, a closing burst that ends the last
// bit's period.
//
// One row per protocol, its timing from the protocols' table
// (ir/protocol_timings.h); the code below the table is only for what differs:
// the payload of each protocol (how its fields become bits), Sony's bit
// count that depends on the item, and what a held button sends after the
// first frame.

#include "ir/protocol_timings.h"
#include "ir/sharp_frame.h"
#include "sim_bursts.h"

namespace {

// What follows the first frame of an item, one frame period after the
// frame before.
enum LaterFrame : int32_t {
    kLaterWholeFrame,   // the same frame again
    kLaterRepeatFrame,  // NEC-style: a 9 ms + 2.25 ms leader and a closing burst
    kLaterBitsOnly,     // the bits and the closing burst, no leader (JVC)
    kLaterInverted,     // the frame with kSharpInvertedBits flipped (Sharp's pair)
};


constexpr int32_t kSonyCommandBits = 7;
constexpr uint32_t kNecShortAddressLargest = 0xFF;
constexpr uint32_t kByteMask = 0xFF;
constexpr int32_t kByteBits = 8;
constexpr int32_t kKaseikyoVendorBits = 16;
constexpr int32_t kNec42AddressBits = 13;
constexpr uint64_t kNec42AddressMask = (1u << kNec42AddressBits) - 1;
constexpr int32_t kRcaHalfBits = 12;
constexpr uint64_t kRcaHalfMask = (1u << kRcaHalfBits) - 1;
constexpr uint64_t kRcaAddressMask = 0xF;

struct PulseDistanceShape {
    int32_t kind;                     // a SimItemKind
    const PulseDistanceTiming* timing;  // leader, bit periods, bit count, order, closing burst, frame period
    int32_t laterFrame;               // a LaterFrame
    bool countIsFrames;               // item.count = all frames, else the frames after the first
    uint64_t (*payload)(const SimItem& item);
};

// The 32 bits of an NEC frame, first bit sent in bit 0.
uint64_t NecPayload(const SimItem& item) {
    uint32_t address = item.address;
    if (address <= kNecShortAddressLargest) {
        address |= (~address & kByteMask) << kByteBits;
    }
    uint32_t command = item.command | ((~item.command & kByteMask) << kByteBits);
    return address | (static_cast<uint64_t>(command) << 16);
}

uint64_t SonyPayload(const SimItem& item) {
    return item.command | (item.address << kSonyCommandBits) |
           (item.extended << (kSonyCommandBits + item.addressBits));
}

// Address, address, command, inverted command.
uint64_t SamsungPayload(const SimItem& item) {
    return item.address | (item.address << 8) | (item.command << 16) |
           (static_cast<uint64_t>(~item.command & kByteMask) << 24);
}

uint64_t JvcPayload(const SimItem& item) {
    return item.address | (item.command << kByteBits);
}

// LG's 28 bits and Kaseikyo's 32 data bits are given as the item's data.
uint64_t DataPayload(const SimItem& item) {
    return item.data;
}

// The vendor's 16 bits first, then the 32 data bits.
uint64_t KaseikyoPayload(const SimItem& item) {
    return item.address | (static_cast<uint64_t>(item.data) << kKaseikyoVendorBits);
}

// 5 address bits, 8 command bits, both extension bits 0 (Denon's variant
// of Sharp).
uint64_t DenonPayload(const SimItem& item) {
    return item.address | (item.command << kSharpAddressBits);
}

// 13 address bits, the 13 inverted, 8 command bits, the 8 inverted.
uint64_t Nec42Payload(const SimItem& item) {
    const uint64_t address = item.address & kNec42AddressMask;
    const uint64_t command = item.command & kByteMask;
    return address | ((~address & kNec42AddressMask) << kNec42AddressBits) |
           (command << (2 * kNec42AddressBits)) | ((~command & kByteMask) << (2 * kNec42AddressBits + kByteBits));
}

// 4 address bits, 8 command bits, the 12 inverted; sent highest bit first.
uint64_t RcaPayload(const SimItem& item) {
    const uint64_t first = ((item.address & kRcaAddressMask) << kByteBits) | (item.command & kByteMask);
    return (first << kRcaHalfBits) | (~first & kRcaHalfMask);
}

// 5 address bits, 8 command bits, expansion 1, check 0.
uint64_t SharpPayload(const SimItem& item) {
    return item.address | (item.command << kSharpAddressBits) | kSharpFirstMarker;
}

const PulseDistanceShape kPulseDistanceShapes[] = {
    // kind           timing           later              count
    {SimNecItem,      &kNecTiming,      kLaterRepeatFrame, false, NecPayload},
    {SimSonyItem,     &kSonyTiming,     kLaterWholeFrame,  true,  SonyPayload},
    {SimSamsungItem,  &kSamsungTiming,  kLaterWholeFrame,  true,  SamsungPayload},
    {SimJvcItem,      &kJvcTiming,      kLaterBitsOnly,    false, JvcPayload},
    {SimLgItem,       &kLgTiming,       kLaterRepeatFrame, false, DataPayload},
    {SimKaseikyoItem, &kKaseikyoTiming, kLaterWholeFrame,  true,  KaseikyoPayload},
    {SimSharpItem,    &kSharpTiming,    kLaterInverted,    true,  SharpPayload},
    {SimDenonItem,    &kSharpTiming,    kLaterInverted,    true,  DenonPayload},
    {SimNec42Item,    &kNec42Timing,    kLaterRepeatFrame, false, Nec42Payload},
    {SimRcaItem,      &kRcaTiming,      kLaterWholeFrame,  true,  RcaPayload},
};

const PulseDistanceShape* FindPulseDistanceShape(int32_t kind) {
    for (const PulseDistanceShape& shape : kPulseDistanceShapes) {
        if (shape.kind == kind) {
            return &shape;
        }
    }
    return nullptr;
}

// Sony sends 12, 15 or 20 bits: 7 command bits and the item's address and
// extended bits.
int32_t FrameBits(const PulseDistanceShape& shape, const SimItem& item) {
    if (shape.timing->bits > 0) {
        return shape.timing->bits;
    }
    return kSonyCommandBits + item.addressBits + item.extendedBits;
}

void AppendFrame(const PulseDistanceShape& shape, int32_t bits, uint64_t payload, bool withLeader,
                 int64_t frameStart, std::vector<Burst>* bursts) {
    int64_t at = frameStart;
    if (withLeader && shape.timing->leaderMicroseconds > 0) {
        AddBurst(bursts, at);
        at += shape.timing->leaderMicroseconds;
    }
    for (int32_t i = 0; i < bits; i++) {
        int32_t bit = shape.timing->mostSignificantFirst ? bits - 1 - i : i;
        AddBurst(bursts, at);
        at += ((payload >> bit) & 1u) ? shape.timing->oneMicroseconds : shape.timing->zeroMicroseconds;
    }
    if (shape.timing->closingBurst) {
        AddBurst(bursts, at);
    }
}

}  // namespace

void AppendPulseDistanceBursts(const SimItem& item, int64_t start, std::vector<Burst>* bursts,
                               int64_t* end) {
    const PulseDistanceShape* shape = FindPulseDistanceShape(item.kind);
    if (shape == nullptr) {
        *end = start;
        return;
    }
    const int32_t bits = FrameBits(*shape, item);
    const uint64_t payload = shape->payload(item);
    const int64_t frames = static_cast<int64_t>(item.count) + (shape->countIsFrames ? 0 : 1);
    for (int64_t frame = 0; frame < frames; frame++) {
        const int64_t frameStart = start + frame * shape->timing->framePeriodMicroseconds;
        if (frame == 0) {
            AppendFrame(*shape, bits, payload, true, frameStart, bursts);
            continue;
        }
        switch (shape->laterFrame) {
            case kLaterWholeFrame:
                AppendFrame(*shape, bits, payload, true, frameStart, bursts);
                break;
            case kLaterRepeatFrame:
                AddBurst(bursts, frameStart);
                AddBurst(bursts, frameStart + kNecRepeatMicroseconds);
                break;
            case kLaterBitsOnly:
                AppendFrame(*shape, bits, payload, false, frameStart, bursts);
                break;
            case kLaterInverted:
                AppendFrame(*shape, bits, payload ^ kSharpInvertedBits, true, frameStart, bursts);
                break;
        }
    }
    *end = start + frames * shape->timing->framePeriodMicroseconds;
}
