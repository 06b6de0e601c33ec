// The conventions of remote files per protocol, and each protocol's
// nominal marks and spaces.

#include "remote_codes.h"

#include <cstdio>

#include "ir/receiver.h"
#include "ir/sharp_frame.h"

namespace {

constexpr uint32_t kByteMask = 0xFF;
constexpr int32_t kByteBits = 8;

// Sony: 7 command bits, then the address (SIRC20: 5 device bits and the
// 8-bit extension above them).
constexpr int32_t kSonyCommandBits = 7;
// The low 7 bits of a Sony frame's data are the command; ParsedSignalOfFrame takes them with this
// mask.
constexpr uint64_t kSonyCommandMask = 0x7F;

// RC5's 14 bits, first sent highest: S1, S2 (0 for commands 64..127),
// toggle, 5 address bits, the low 6 command bits.
constexpr int32_t kRc5FirstStartBit = 13;
constexpr int32_t kRc5SecondStartBit = 12;
constexpr int32_t kRc5AddressShift = 6;
constexpr uint32_t kRc5CommandMask = 0x3F;
// Added to a reported RC5 command when the second start bit is 0, so that RC5X commands read as
// 64..127.
constexpr uint32_t kRc5ExtendedCommand = 0x40;
// NEC42: 13 address bits, the 13 inverted, 8 command bits, the 8 inverted.
constexpr int32_t kNec42AddressBits = 13;
constexpr uint32_t kNec42AddressMask = 0x1FFF;
// RCA: 12 bits (4 address, 8 command), then the 12 inverted.
constexpr int32_t kRcaHalfBits = 12;
constexpr uint64_t kRcaHalfMask = 0xFFF;
// RC6 mode 0's 21 bits: start bit, mode 000, toggle, address, command.
constexpr int32_t kRc6StartBit = 20;

// Kaseikyo's 48 bits, first sent in bit 0: the 16-bit vendor, 4 parity
// bits (the XOR of the vendor's nibbles), genre1 and genre2 (4 bits each),
// the 10 data bits, the 2-bit id, and a byte that is the XOR of bytes 2..4.
constexpr int32_t kKaseikyoParityShift = 16;
constexpr int32_t kKaseikyoGenre1Shift = 20;
constexpr int32_t kKaseikyoGenre2Shift = 24;
constexpr int32_t kKaseikyoDataShift = 28;
constexpr int32_t kKaseikyoIdShift = 38;
constexpr int32_t kKaseikyoCheckShift = 40;
// The parity nibble (bits 16..19) and the check byte (bits 40..47). They follow from the other
// bits, so CodeOfFrame clears them and two codes compare by the bits that carry identity.
constexpr uint64_t kKaseikyoCheckedBits = (0xFull << kKaseikyoParityShift) | (0xFFull << kKaseikyoCheckShift);
// The file's address: genre1 << 4 | genre2, then the vendor, then the id.
constexpr int32_t kKaseikyoVendorShiftInAddress = 8;
constexpr int32_t kKaseikyoIdShiftInAddress = 24;
constexpr uint32_t kNibbleMask = 0xF;
constexpr uint32_t kKaseikyoDataMask = 0x3FF;
constexpr uint32_t kKaseikyoIdMask = 0x3;
constexpr uint32_t kVendorMask = 0xFFFF;

// The pause after the last mark when a raw block is measured as the
// receiver would: long enough that any frame before it has ended.
constexpr int64_t kRawSignalPauseMicroseconds = 120000;

// Byte `index` of the data, counted from the least significant; e.g. Byte(0x1234, 1) is 0x12.
uint32_t Byte(uint64_t data, int32_t index) {
    return static_cast<uint32_t>(data >> (kByteBits * index)) & kByteMask;
}

// True when each bit of b is the inverse of a's within a byte; e.g. 0x04 and 0xFB.
bool IsComplement(uint32_t a, uint32_t b) {
    return (a ^ b) == kByteMask;
}

// The 32-bit NEC data, sent from bit 0: address, its complement, command, its complement. E.g.
// address 0x04 and command 0x08 give 0xF708FB04.
uint64_t NecData(uint32_t address, uint32_t command) {
    return address | ((~address & kByteMask) << 8) | (command << 16) |
           (static_cast<uint64_t>(~command & kByteMask) << 24);
}

// Rebuilds the 48 bits from the file's address and command; ParsedSignalOfFrame does the reverse.
// The parity is the XOR of the vendor's four nibbles: vendor 0x2002 gives 2 ^ 0 ^ 0 ^ 2 = 0. The
// check byte is computed last, from bytes 2..4 of the assembled data.
uint64_t KaseikyoData(uint32_t address, uint32_t command) {
    const uint64_t vendor = (address >> kKaseikyoVendorShiftInAddress) & kVendorMask;
    const uint32_t parity = (vendor ^ (vendor >> 4) ^ (vendor >> 8) ^ (vendor >> 12)) & kNibbleMask;
    uint64_t data = vendor | static_cast<uint64_t>(parity) << kKaseikyoParityShift |
                    static_cast<uint64_t>((address >> 4) & kNibbleMask) << kKaseikyoGenre1Shift |
                    static_cast<uint64_t>(address & kNibbleMask) << kKaseikyoGenre2Shift |
                    static_cast<uint64_t>(command & kKaseikyoDataMask) << kKaseikyoDataShift |
                    static_cast<uint64_t>((address >> kKaseikyoIdShiftInAddress) & kKaseikyoIdMask)
                        << kKaseikyoIdShift;
    const uint64_t check = Byte(data, 2) ^ Byte(data, 3) ^ Byte(data, 4);
    return data | check << kKaseikyoCheckShift;
}

// The frame width of a SIRC variant; RemoteSirc and any other value give 12.
int32_t SonyBitsOf(int32_t protocol) {
    switch (protocol) {
        case RemoteSirc15: return 15;
        case RemoteSirc20: return 20;
        default: return 12;
    }
}

// Which timing each protocol is sent with.
struct PulseDistanceEntry {
    int32_t protocol;
    const PulseDistanceTiming* timing;
};
// Looked up linearly by FindPulseDistanceTiming; Denon is sent with Sharp's timing.
const PulseDistanceEntry kPulseTimings[] = {
    {ProtocolNec, &kNecTiming},     {ProtocolSamsung32, &kSamsungTiming},
    {ProtocolJvc, &kJvcTiming},     {ProtocolLg, &kLgTiming},
    {ProtocolKaseikyo, &kKaseikyoTiming}, {ProtocolSharp, &kSharpTiming},
    {ProtocolDenon, &kSharpTiming}, {ProtocolSony, &kSonyTiming},
    {ProtocolNec42, &kNec42Timing}, {ProtocolRca, &kRcaTiming},
};

struct BiPhaseEntry {
    int32_t protocol;
    const BiPhaseTiming* timing;
};
const BiPhaseEntry kBiPhaseTimings[] = {
    {ProtocolRc5, &kRc5Timing},
    {ProtocolRc6, &kRc6Timing},
};

// Appends a mark or a space, keeping the vector strictly alternating and starting with a mark.
// E.g. [560] followed by a 560 µs mark becomes [1120], not [560, 560].
void AddDuration(bool mark, uint32_t microseconds, std::vector<uint32_t>* durations) {
    // Marks sit at even indexes; a duration of the kind of the last one
    // lengthens it.
    const bool lastIsMark = durations->size() % 2 == 1;
    if (!durations->empty() && lastIsMark == mark) {
        durations->back() += microseconds;
        return;
    }
    // A space arriving first is dropped, because a frame begins with its first mark.
    if (durations->empty() && !mark) return;  // nothing before the first mark
    durations->push_back(microseconds);
}

// Leader (if the timing has a leader mark), then one mark and one space per bit, least or most
// significant bit first as the timing says. A closing burst ends the frame with a mark; otherwise
// the last bit's space is removed. Either way the frame ends with a mark, as
// NominalDurationsOfFrame promises.
void AppendPulseFrame(const PulseDistanceTiming& timing, uint64_t data, int32_t bits,
                      std::vector<uint32_t>* durations) {
    if (timing.leaderMarkMicroseconds > 0) {
        AddDuration(true, static_cast<uint32_t>(timing.leaderMarkMicroseconds), durations);
        AddDuration(false, static_cast<uint32_t>(LeaderSpaceMicroseconds(timing)), durations);
    }
    for (int32_t index = 0; index < bits; index++) {
        const int32_t bit = timing.mostSignificantFirst ? bits - 1 - index : index;
        const bool one = ((data >> bit) & 1u) != 0;
        const int64_t mark = one ? timing.oneMarkMicroseconds : timing.markMicroseconds;
        const int64_t space = one ? OneSpaceMicroseconds(timing) : ZeroSpaceMicroseconds(timing);
        AddDuration(true, static_cast<uint32_t>(mark), durations);
        AddDuration(false, static_cast<uint32_t>(space), durations);
    }
    if (timing.closingBurst) {
        AddDuration(true, static_cast<uint32_t>(timing.markMicroseconds), durations);
    } else {
        // The last entry is a space here, since every bit ended with one.
        durations->pop_back();  // the last space runs into the pause
    }
}

// A plain uint32_t sum of the durations, used to place the second frame of a Sharp or Denon pair.
uint32_t SumOf(const std::vector<uint32_t>& durations) {
    uint32_t sum = 0;
    for (uint32_t duration : durations) sum += duration;
    return sum;
}

// Each half bit is one cell, marked or not; the leader adds its own cells, and the timing's
// wideBit gets two cells per half. Runs of equal cells become durations whose ends are rounded
// from the first mark's start. E.g. with a half bit of 444.4 µs, runs ending after 1 and 3 cells
// end at 444 and 1333, giving 444 and 889 µs, so the total never drifts.
void AppendBiPhaseFrame(const BiPhaseTiming& timing, uint64_t data, int32_t bits,
                        std::vector<uint32_t>* durations) {
    const double halfBit = BiPhaseUnitMicroseconds(timing);
    // Cells first (a mark or a space each), each begun at round(k x T) so
    // that no rounding adds up.
    std::vector<bool> cells(static_cast<size_t>(timing.leaderMarkUnits), true);
    cells.insert(cells.end(), static_cast<size_t>(timing.leaderSpaceUnits), false);
    for (int32_t index = 0; index < bits; index++) {
        const bool one = ((data >> (bits - 1 - index)) & 1u) != 0;
        // When oneIsMarkFirst is true, a one starts with a mark and a zero with a space; when it
        // is false, the reverse.
        const bool firstIsMark = one == timing.oneIsMarkFirst;
        const size_t width = index == timing.wideBit ? 2 : 1;
        cells.insert(cells.end(), width, firstIsMark);
        cells.insert(cells.end(), width, !firstIsMark);
    }
    // The frame begins at its first mark; a space after the last mark
    // belongs to the pause.
    size_t first = 0;
    while (first < cells.size() && !cells[first]) first++;
    int64_t begun = 0;
    for (size_t at = first; at < cells.size();) {
        size_t end = at;
        while (end < cells.size() && cells[end] == cells[at]) end++;
        // The end of this run, rounded from the start of the first mark rather than from the
        // previous duration.
        const int64_t until = static_cast<int64_t>(static_cast<double>(end - first) * halfBit + 0.5);
        // The only run left out is a space at the very end, so the frame ends on a mark.
        if (cells[at] || end < cells.size()) {
            AddDuration(cells[at], static_cast<uint32_t>(until - begun), durations);
        }
        begun = until;
        at = end;
    }
}

}  // namespace

const PulseDistanceTiming* FindPulseDistanceTiming(int32_t protocol) {
    for (const PulseDistanceEntry& entry : kPulseTimings) {
        if (entry.protocol == protocol) return entry.timing;
    }
    return nullptr;
}

const BiPhaseTiming* FindBiPhaseTiming(int32_t protocol) {
    for (const BiPhaseEntry& entry : kBiPhaseTimings) {
        if (entry.protocol == protocol) return entry.timing;
    }
    return nullptr;
}

// A code without a protocol (kNoValue) matches nothing, not even itself. For messages the bits
// compare through messageBits, and value stays 0.
bool IsSameCode(const IrCode& a, const IrCode& b) {
    return a.protocol != kNoValue && a.protocol == b.protocol && a.bits == b.bits &&
           a.value == b.value && a.messageBits == b.messageBits;
}

// An empty message gives an empty string.
std::string MessageBits(const LongMessage& message) {
    std::string bits;
    for (const MessageSection& section : message.sections) {
        if (!bits.empty()) bits += ' ';
        bits += section.bits;
    }
    return bits;
}

// Resets *code first, so nothing from an earlier frame survives. bits counts the message's bit
// characters without the separating blanks.
void CodeOfMessage(const LongMessage& message, IrCode* code) {
    *code = IrCode();
    code->protocol = kMessageCode;
    code->messageBits = MessageBits(message);
    for (const MessageSection& section : message.sections) {
        code->bits += static_cast<int32_t>(section.bits.size());
    }
}

// Copies the frame and then clears what does not tell codes apart. Sony drops its highest bit;
// Kaseikyo drops parity and check. RC5, RC6, NEC42 and RCA keep only address << 8 | command, which
// leaves out toggles, start bits and inverted copies. Returns false only for a protocol outside
// 0..kProtocolCount-1.
bool CodeOfFrame(const DecodedFrame& frame, IrCode* code) {
    if (frame.protocol < 0 || frame.protocol >= kProtocolCount) return false;
    code->protocol = frame.protocol;
    code->bits = frame.bits;
    code->value = frame.data;
    switch (frame.protocol) {
        case ProtocolSony:
            // The shift is only done for widths from 1 to 64, so it never reaches 64 bits or below
            // 0.
            if (frame.bits > 0 && frame.bits <= 64) code->value &= ~(1ull << (frame.bits - 1));
            break;
        case ProtocolKaseikyo: code->value &= ~kKaseikyoCheckedBits; break;
        case ProtocolRc5:
        case ProtocolRc6:
        case ProtocolNec42:
        case ProtocolRca:
            code->value = static_cast<uint64_t>(frame.address) << kByteBits |
                          static_cast<uint32_t>(frame.command);
            break;
        default: break;
    }
    return true;
}

// Builds the frame the engine would report for a parsed block; raw blocks give false. *frame is
// reset first, so fields a case leaves unset keep the defaults of DecodedFrame.
bool FrameOfSignal(const RemoteSignal& signal, DecodedFrame* frame) {
    if (signal.type != RemoteParsedSignal) return false;
    *frame = DecodedFrame();
    const uint32_t address = signal.address;
    const uint32_t command = signal.command;
    switch (signal.protocol) {
        case RemoteNec:
        case RemotePioneer:
        case RemoteNecExt: {
            frame->protocol = ProtocolNec;
            frame->bits = kNecTiming.bits;
            // NECext carries the two address bytes and two command bytes as sent; NEC and Pioneer
            // get their complements added by NecData.
            frame->data = signal.protocol == RemoteNecExt
                              ? (address & 0xFFFF) | static_cast<uint64_t>(command & 0xFFFF) << 16
                              : NecData(address, command);
            const uint64_t data = frame->data;
            // The address is byte 0 when byte 1 is its complement, otherwise the whole 16 bits.
            // The command is set only when bytes 2 and 3 are complements.
            frame->address = static_cast<int32_t>(IsComplement(Byte(data, 0), Byte(data, 1))
                                                      ? Byte(data, 0)
                                                      : data & 0xFFFF);
            if (IsComplement(Byte(data, 2), Byte(data, 3))) frame->command = static_cast<int32_t>(Byte(data, 2));
            return true;
        }
        case RemoteSamsung32:
            frame->protocol = ProtocolSamsung32;
            frame->bits = kNecTiming.bits;
            // Samsung32 repeats the address byte instead of inverting it; e.g. address 0x07 and
            // command 0x02 give 0xFD020707.
            frame->data = address | address << 8 | static_cast<uint64_t>(command) << 16 |
                          static_cast<uint64_t>(~command & kByteMask) << 24;
            frame->address = static_cast<int32_t>(address);
            frame->command = static_cast<int32_t>(command);
            return true;
        case RemoteRc5:
        case RemoteRc5x: {
            const bool extended = signal.protocol == RemoteRc5x;
            frame->protocol = ProtocolRc5;
            frame->bits = kRc5Timing.bits;
            // RC5X clears the second start bit, which stands for command bit 6. E.g. RC5 with
            // address 5 and command 0x35 gives 0x2000 | 0x1000 | 0x140 | 0x35 = 0x3175. The toggle
            // bit stays 0.
            frame->data = 1u << kRc5FirstStartBit | (extended ? 0u : 1u << kRc5SecondStartBit) |
                          address << kRc5AddressShift | (command & kRc5CommandMask);
            frame->address = static_cast<int32_t>(address);
            frame->command = static_cast<int32_t>((command & kRc5CommandMask) |
                                                  (extended ? kRc5ExtendedCommand : 0));
            frame->toggle = 0;
            return true;
        }
        case RemoteRc6:
            frame->protocol = ProtocolRc6;
            frame->bits = kRc6Timing.bits;
            // Only the start bit, the address byte and the command byte are set; the mode and
            // toggle bits stay 0.
            frame->data = 1u << kRc6StartBit | address << kByteBits | command;
            frame->address = static_cast<int32_t>(address);
            frame->command = static_cast<int32_t>(command);
            frame->toggle = 0;
            return true;
        case RemoteSirc:
        case RemoteSirc15:
        case RemoteSirc20:
            frame->protocol = ProtocolSony;
            frame->bits = SonyBitsOf(signal.protocol);
            // The command fills bits 0..6 and the address the bits above, which for SIRC20 hold
            // the device and its extension.
            frame->data = command | static_cast<uint64_t>(address) << kSonyCommandBits;
            frame->address = static_cast<int32_t>(address);
            frame->command = static_cast<int32_t>(command);
            return true;
        case RemoteKaseikyo:
            frame->protocol = ProtocolKaseikyo;
            frame->bits = kKaseikyoTiming.bits;
            frame->data = KaseikyoData(address, command);
            return true;
        case RemoteNec42:
            // 13 address bits, the 13 inverted, the command, the command inverted.
            frame->protocol = ProtocolNec42;
            frame->bits = kNec42Timing.bits;
            // Address at bit 0, its inverse at 13, the command at 26 and its inverse at 34: 42
            // bits in all.
            frame->data = address | static_cast<uint64_t>(~address & kNec42AddressMask) << kNec42AddressBits |
                          static_cast<uint64_t>(command) << (2 * kNec42AddressBits) |
                          static_cast<uint64_t>(~command & kByteMask) << (2 * kNec42AddressBits + kByteBits);
            frame->address = static_cast<int32_t>(address);
            frame->command = static_cast<int32_t>(command);
            return true;
        case RemoteRca: {
            // Sent highest bit first: the address, the command, then both inverted.
            const uint64_t half = static_cast<uint64_t>(address) << kByteBits | command;
            frame->protocol = ProtocolRca;
            frame->bits = kRcaTiming.bits;
            // Address 0x3 and command 0x45 give half 0x345, so the data is 0x345000 | 0xCBA =
            // 0x345CBA.
            frame->data = half << kRcaHalfBits | (~half & kRcaHalfMask);
            frame->address = static_cast<int32_t>(address);
            frame->command = static_cast<int32_t>(command);
            return true;
        }
        default: return false;
    }
}

// Appends to *bytes without clearing it. Each mark and the space after it become one interval,
// rounded to the nearest tick as (interval + tick / 2) / tick and wrapped by kCounterMask. An odd
// count takes the pause as the last mark's space.
void IntervalBytesOfDurations(const std::vector<uint32_t>& durations, int64_t pauseMicroseconds,
                              std::vector<uint8_t>* bytes) {
    for (size_t index = 0; index < durations.size(); index += 2) {
        int64_t interval = durations[index];
        interval += index + 1 < durations.size() ? durations[index + 1] : pauseMicroseconds;
        const int64_t ticks = (interval + kTickMicroseconds / 2) / kTickMicroseconds;
        bytes->push_back(static_cast<uint8_t>(ticks & kCounterMask));
    }
}

// Parsed blocks need no decoding. Raw ones are turned into the receiver's bytes and decoded, and
// the first frame or long message found decides the code; events of other kinds are passed over.
bool CodeOfSignal(const RemoteSignal& signal, IrCode* code) {
    DecodedFrame frame;
    if (signal.type == RemoteParsedSignal) {
        return FrameOfSignal(signal, &frame) && CodeOfFrame(frame, code);
    }
    // The pause before it too, so that a frame without leader (RC5) starts
    // after a pause as it would in a capture.
    std::vector<uint8_t> bytes(1, static_cast<uint8_t>(kRawSignalPauseMicroseconds / kTickMicroseconds));
    IntervalBytesOfDurations(signal.data, kRawSignalPauseMicroseconds, &bytes);
    for (const StreamEvent& event : DecodeIntervalEvents(bytes)) {
        if (event.kind == StreamFrameEvent) return CodeOfFrame(event.frame, code);
        if (event.kind == StreamMessageEvent) {
            CodeOfMessage(event.message, code);
            return true;
        }
    }
    return false;
}

// The analyzer is created, fed, finished and freed in this order. Finishing flushes whatever is
// still pending when the bytes end. If the analyzer cannot be created, the result is empty.
std::vector<StreamEvent> DecodeIntervalEvents(const std::vector<uint8_t>& bytes) {
    std::vector<StreamEvent> events;
    StreamAnalyzer* analyzer = CreateStreamAnalyzer();
    if (analyzer == nullptr) return events;
    FeedStreamAnalyzer(analyzer, bytes.data(), bytes.size(), &events);
    FinishStreamAnalyzer(analyzer, &events);
    FreeStreamAnalyzer(analyzer);
    return events;
}

std::vector<DecodedFrame> DecodeIntervalBytes(const std::vector<uint8_t>& bytes) {
    std::vector<DecodedFrame> frames;
    for (const StreamEvent& event : DecodeIntervalEvents(bytes)) {
        if (event.kind == StreamFrameEvent) frames.push_back(event.frame);
    }
    return frames;
}

// Sets type, protocol, address and command. Type is set to parsed even when false is returned. NEC
// with both pairs complemented gives NEC, otherwise NECext with the 16-bit halves. Samsung32 needs
// a repeated address byte and a complemented command. RC5 commands of 64 and up give RC5X.
bool ParsedSignalOfFrame(const DecodedFrame& frame, RemoteSignal* signal) {
    const uint64_t data = frame.data;
    signal->type = RemoteParsedSignal;
    switch (frame.protocol) {
        case ProtocolNec:
            if (IsComplement(Byte(data, 0), Byte(data, 1)) && IsComplement(Byte(data, 2), Byte(data, 3))) {
                signal->protocol = RemoteNec;
                signal->address = Byte(data, 0);
                signal->command = Byte(data, 2);
            } else {
                signal->protocol = RemoteNecExt;
                signal->address = static_cast<uint32_t>(data & 0xFFFF);
                signal->command = static_cast<uint32_t>((data >> 16) & 0xFFFF);
            }
            return true;
        case ProtocolSamsung32:
            if (Byte(data, 0) != Byte(data, 1) || !IsComplement(Byte(data, 2), Byte(data, 3))) return false;
            signal->protocol = RemoteSamsung32;
            signal->address = Byte(data, 0);
            signal->command = Byte(data, 2);
            return true;
        case ProtocolRc5:
            if (frame.address == kNoValue || frame.command == kNoValue) return false;
            signal->protocol = static_cast<uint32_t>(frame.command) < kRc5ExtendedCommand ? RemoteRc5 : RemoteRc5x;
            signal->address = static_cast<uint32_t>(frame.address);
            signal->command = static_cast<uint32_t>(frame.command) & kRc5CommandMask;
            return true;
        case ProtocolRc6:
            if (frame.address == kNoValue || frame.command == kNoValue) return false;
            signal->protocol = RemoteRc6;
            signal->address = static_cast<uint32_t>(frame.address);
            signal->command = static_cast<uint32_t>(frame.command);
            return true;
        case ProtocolSony: {
            // 20 and 15 bits pick SIRC20 and SIRC15, any other width SIRC, which must then be 12
            // bits; the address is masked to the chosen variant's width.
            const int32_t protocol = frame.bits == 20 ? RemoteSirc20 : frame.bits == 15 ? RemoteSirc15 : RemoteSirc;
            if (frame.bits != SonyBitsOf(protocol)) return false;
            signal->protocol = protocol;
            signal->command = static_cast<uint32_t>(data & kSonyCommandMask);
            signal->address = static_cast<uint32_t>(data >> kSonyCommandBits) &
                              ((1u << RemoteAddressBits(protocol)) - 1);
            return true;
        }
        case ProtocolNec42:
        case ProtocolRca:
            if (frame.address == kNoValue || frame.command == kNoValue) return false;
            signal->protocol = frame.protocol == ProtocolNec42 ? RemoteNec42 : RemoteRca;
            signal->address = static_cast<uint32_t>(frame.address);
            signal->command = static_cast<uint32_t>(frame.command);
            return true;
        case ProtocolKaseikyo:
            signal->protocol = RemoteKaseikyo;
            // The reverse of KaseikyoData: genre1 << 4 | genre2 in the low byte, the vendor in
            // bits 8..23, the id in bits 24..25.
            signal->address = static_cast<uint32_t>((data >> kKaseikyoGenre1Shift) & kNibbleMask) << 4 |
                              static_cast<uint32_t>((data >> kKaseikyoGenre2Shift) & kNibbleMask) |
                              static_cast<uint32_t>(data & kVendorMask) << kKaseikyoVendorShiftInAddress |
                              static_cast<uint32_t>((data >> kKaseikyoIdShift) & kKaseikyoIdMask)
                                  << kKaseikyoIdShiftInAddress;
            signal->command = static_cast<uint32_t>((data >> kKaseikyoDataShift) & kKaseikyoDataMask);
            return true;
        default: return false;
    }
}

bool NominalDurationsOfFrame(const DecodedFrame& frame, std::vector<uint32_t>* durations,
                             uint32_t* carrier) {
    durations->clear();
    if (const PulseDistanceTiming* timing = FindPulseDistanceTiming(frame.protocol)) {
        *carrier = static_cast<uint32_t>(timing->carrierHertz);
        AppendPulseFrame(*timing, frame.data, frame.bits, durations);
        // Sharp and Denon send each frame twice, the second one with the bits of
        // kSharpInvertedBits flipped.
        if (frame.protocol == ProtocolSharp || frame.protocol == ProtocolDenon) {
            // The twin frame, inverted, one frame period after the first.
            const uint32_t pair = static_cast<uint32_t>(timing->framePeriodMicroseconds);
            // The gap is framePeriodMicroseconds minus everything so far. The first frame ends on
            // a mark, so this adds a new space, and the second frame starts one period after the
            // first.
            AddDuration(false, pair - SumOf(*durations), durations);
            AppendPulseFrame(*timing, frame.data ^ kSharpInvertedBits, frame.bits, durations);
        }
        return true;
    }
    if (const BiPhaseTiming* timing = FindBiPhaseTiming(frame.protocol)) {
        *carrier = static_cast<uint32_t>(timing->carrierHertz);
        AppendBiPhaseFrame(*timing, frame.data, frame.bits, durations);
        return true;
    }
    return false;
}

// Address and command are printed in hex with at least two digits when both are known; otherwise
// the whole data is printed in hex.
std::string DescribeFrameCode(const DecodedFrame& frame) {
    char text[96];
    if (frame.address != kNoValue && frame.command != kNoValue) {
        std::snprintf(text, sizeof text, "%s %02X/%02X", ProtocolName(frame.protocol),
                      static_cast<unsigned>(frame.address), static_cast<unsigned>(frame.command));
    } else {
        std::snprintf(text, sizeof text, "%s data %llX", ProtocolName(frame.protocol),
                      static_cast<unsigned long long>(frame.data));
    }
    return text;
}
