#include "targets/analyze_frame_checks.h"

#include "ir/protocol_timings.h"
#include "ir/receiver.h"
#include "ir/sharp_frame.h"
#include "support/fuzz_input.h"

namespace {

constexpr double kWindow = 0.25;
constexpr double kLargestErrorPercent = 25.0 + 1e-6;

// Whether a received byte measures an interval of `microseconds` within
// +-25 %.
bool Fits(uint8_t value, double microseconds)
{
    const double nominal = microseconds / kTickMicroseconds;
    return value >= nominal * (1 - kWindow) - 1e-9 && value <= nominal * (1 + kWindow) + 1e-9;
}

enum Repeats { kNoRepeats, kRepeatLeader, kRepeatBits };

// A pulse-distance protocol: a frame is the leader's interval (when it has
// one) and one interval per bit; its payload is read from them.
struct PulseProtocol {
    int32_t protocol;
    double leaders[2];  // leader periods (0: none), microseconds
    double zero;
    double one;
    int32_t bits;       // measured bits (Sony: from the frame)
    bool msbFirst;
    int32_t repeats;    // a Repeats
    double repeatLeader;
};

// A protocol's leader, bit periods, bit count and bit order, from its timing.
constexpr PulseProtocol PulseProtocolOf(int32_t protocol, const PulseDistanceTiming& timing, int32_t repeats,
                                        double otherLeader = 0)
{
    return PulseProtocol{protocol,
                         {static_cast<double>(timing.leaderMicroseconds), otherLeader},
                         static_cast<double>(timing.zeroMicroseconds),
                         static_cast<double>(timing.oneMicroseconds),
                         timing.bits,
                         timing.mostSignificantFirst,
                         repeats,
                         repeats == kRepeatLeader ? static_cast<double>(kNecRepeatMicroseconds) : 0};
}

const PulseProtocol kPulseProtocols[] = {
    PulseProtocolOf(ProtocolNec, kNecTiming, kRepeatLeader),
    PulseProtocolOf(ProtocolSamsung32, kSamsungTiming, kNoRepeats),
    PulseProtocolOf(ProtocolJvc, kJvcTiming, kRepeatBits),
    PulseProtocolOf(ProtocolLg, kLgTiming, kRepeatLeader, kLgShortLeaderMicroseconds),
    PulseProtocolOf(ProtocolKaseikyo, kKaseikyoTiming, kNoRepeats),
    PulseProtocolOf(ProtocolSharp, kSharpTiming, kNoRepeats),
    PulseProtocolOf(ProtocolSony, kSonyTiming, kNoRepeats),
    PulseProtocolOf(ProtocolDenon, kSharpTiming, kNoRepeats),
    PulseProtocolOf(ProtocolNec42, kNec42Timing, kRepeatLeader),
    PulseProtocolOf(ProtocolRca, kRcaTiming, kNoRepeats),
};

bool IsPair(int32_t protocol) { return protocol == ProtocolSharp || protocol == ProtocolDenon; }

// The nibbles of `value` (of `count` nibbles) added, or XORed.
uint64_t NibbleSum(uint64_t value, int32_t count)
{
    uint64_t sum = 0;
    for (int32_t i = 0; i < count; ++i) sum += (value >> (4 * i)) & 0xF;
    return sum;
}

uint64_t NibbleXor(uint64_t value, int32_t count)
{
    uint64_t result = 0;
    for (int32_t i = 0; i < count; ++i) result ^= (value >> (4 * i)) & 0xF;
    return result;
}

// Reads `bits` bit intervals from stream[at]: the value, and a mask of the
// bits whose interval fits both a 0 and a 1 (either reading stands).  false
// when an interval fits neither.
bool ReadBits(const std::vector<uint8_t>& stream, int64_t at, const PulseProtocol& shape,
              int32_t bits, uint64_t* value, uint64_t* eitherMask)
{
    *value = 0;
    *eitherMask = 0;
    for (int32_t i = 0; i < bits; ++i) {
        const uint8_t byte = stream[at + i];
        const bool zero = Fits(byte, shape.zero);
        const bool one = Fits(byte, shape.one);
        if (!zero && !one) return false;
        const int32_t position = shape.msbFirst ? bits - 1 - i : i;
        if (one) *value |= uint64_t{1} << position;
        if (zero && one) *eitherMask |= uint64_t{1} << position;
    }
    return true;
}

bool SameBits(uint64_t read, uint64_t either, uint64_t data)
{
    return (read & ~either) == (data & ~either);
}

void CheckPulseFields(const DecodedFrame& frame)
{
    const uint64_t data = frame.data;
    const int32_t byte0 = static_cast<int32_t>(data & 0xFF);
    const int32_t byte1 = static_cast<int32_t>((data >> 8) & 0xFF);
    const int32_t byte2 = static_cast<int32_t>((data >> 16) & 0xFF);
    const int32_t byte3 = static_cast<int32_t>((data >> 24) & 0xFF);
    const bool addressPair = (byte0 ^ byte1) == 0xFF;
    const int32_t pairedCommand = (byte2 ^ byte3) == 0xFF ? byte2 : kNoValue;
    int32_t address = kNoValue;
    int32_t command = kNoValue;
    switch (frame.protocol) {
        case ProtocolNec:
            address = addressPair ? byte0 : byte0 | (byte1 << 8);
            command = pairedCommand;
            break;
        case ProtocolSamsung32:
            address = byte0;
            command = pairedCommand;
            break;
        case ProtocolJvc:
            address = byte0;
            command = byte1;
            break;
        case ProtocolSharp:
            address = static_cast<int32_t>(data & 0x1F);
            command = static_cast<int32_t>((data >> 5) & 0xFF);
            break;
        case ProtocolSony:
            // Sony 20: the 5-bit device, then the extended bits.
            address = static_cast<int32_t>(frame.bits == 20 ? (data >> 7) & 0x1F : data >> 7);
            command = static_cast<int32_t>(data & 0x7F);
            FuzzCheck(frame.extended == (frame.bits == 20 ? static_cast<int32_t>(data >> 12) : kNoValue),
                      "Sony extended bits");
            FuzzCheck(frame.unmeasuredBits == 1, "Sony's unmeasured last bit");
            break;
        case ProtocolDenon:
            address = static_cast<int32_t>(data & 0x1F);
            command = static_cast<int32_t>((data >> 5) & 0xFF);
            break;
        case ProtocolLg:
            // The checksum: the command's nibbles added.
            if ((NibbleSum((data >> 4) & 0xFFFF, 4) & 0xF) == (data & 0xF)) {
                address = static_cast<int32_t>(data >> 20);
                command = static_cast<int32_t>((data >> 4) & 0xFFFF);
            }
            break;
        case ProtocolKaseikyo: {
            // Vendor parity, and the XOR of bytes 2 to 4 in byte 5.
            const bool parity = ((data >> 16) & 0xF) == NibbleXor(data & 0xFFFF, 4);
            const uint64_t checksum = ((data >> 16) ^ (data >> 24) ^ (data >> 32)) & 0xFF;
            FuzzCheck(frame.vendor == static_cast<int32_t>(data & 0xFFFF), "Kaseikyo vendor");
            FuzzCheck(frame.checksumOk == (checksum == (data >> 40) ? 1 : 0), "Kaseikyo checksum");
            if (parity && checksum == (data >> 40)) {
                address = static_cast<int32_t>(((data >> 20) & 0xF) << 4 | ((data >> 24) & 0xF));
                command = static_cast<int32_t>((data >> 28) & 0x3FF);
            }
            break;
        }
        case ProtocolNec42:
            FuzzCheck(((data ^ (data >> 13)) & 0x1FFF) == 0x1FFF && (((data >> 26) ^ (data >> 34)) & 0xFF) == 0xFF,
                      "NEC42's inverted halves");
            address = static_cast<int32_t>(data & 0x1FFF);
            command = static_cast<int32_t>((data >> 26) & 0xFF);
            break;
        case ProtocolRca:
            FuzzCheck(((data ^ (data >> 12)) & 0xFFF) == 0xFFF, "RCA's inverted half");
            address = static_cast<int32_t>(data >> 20);
            command = static_cast<int32_t>((data >> 12) & 0xFF);
            break;
        default:
            break;
    }
    FuzzCheck(frame.address == address && frame.command == command, "address or command");
    FuzzCheck(frame.toggle == kNoValue, "a toggle outside RC5 and RC6");
}

// Where the part (frame or repeat) after one that ends before `end` starts:
// past its pause value, and past the byte that ended a silence behind it.
int64_t NextPartStart(const std::vector<bool>& afterSilence, int64_t end)
{
    const int64_t next = end + 1;
    const bool skipped = next < static_cast<int64_t>(afterSilence.size()) && afterSilence[next];
    return skipped ? next + 1 : next;
}

// Where the frame's last part ends with `frameBytes` for the frame itself.
int64_t PartsEnd(const std::vector<bool>& afterSilence, const DecodedFrame& frame, int64_t frameBytes,
                 int32_t repeatBytes)
{
    int64_t end = frame.start + frameBytes;
    for (int64_t repeat = 0; repeat < frame.repeats && end <= frame.end; ++repeat) {
        end = NextPartStart(afterSilence, end) + repeatBytes;
    }
    return end;
}

// Whether each repeat after the frame's own `frameBytes` is one of its
// protocol: a repeat leader, or (JVC) the frame's bits again.  The parts
// must lie within the frame's span (PartsEnd).
bool RepeatsFit(const std::vector<uint8_t>& stream, const std::vector<bool>& afterSilence,
                const DecodedFrame& frame, const PulseProtocol& shape, int64_t frameBytes,
                int32_t repeatBytes, int32_t bits)
{
    int64_t partEnd = frame.start + frameBytes;
    for (int64_t repeat = 0; repeat < frame.repeats; ++repeat) {
        // Each repeat follows the pause after the frame or repeat before.
        const int64_t at = NextPartStart(afterSilence, partEnd);
        partEnd = at + repeatBytes;
        uint64_t read = 0;
        uint64_t either = 0;
        const bool fits = shape.repeats == kRepeatLeader
                              ? Fits(stream[at], shape.repeatLeader)
                              : ReadBits(stream, at, shape, bits, &read, &either) &&
                                    SameBits(read, either, frame.data);
        if (!fits) return false;
    }
    return true;
}

void CheckPulseFrame(const std::vector<uint8_t>& stream, const std::vector<bool>& afterSilence,
                     const DecodedFrame& frame, const PulseProtocol& shape)
{
    int32_t bits = shape.bits;
    if (frame.protocol == ProtocolSony) {
        FuzzCheck(frame.bits == 12 || frame.bits == 15 || frame.bits == 20, "Sony frame length");
        bits = frame.bits - 1;  // the last bit runs into the pause
    } else {
        FuzzCheck(frame.bits == shape.bits, "bit count");
    }
    FuzzCheck(bits == 64 || frame.data < (uint64_t{1} << bits), "data wider than its bits");
    const int32_t leaderBytes = shape.leaders[0] > 0 ? 1 : 0;
    int32_t frameBytes = leaderBytes + bits;
    if (IsPair(frame.protocol)) frameBytes = 2 * bits + 1;  // the pair and its pause
    int32_t repeatBytes = 0;
    if (shape.repeats == kRepeatLeader) repeatBytes = 1;
    if (shape.repeats == kRepeatBits) repeatBytes = bits;
    FuzzCheck(shape.repeats != kNoRepeats || frame.repeats == 0, "repeats of a protocol without");
    FuzzCheck(frame.repeats >= 0, "repeats");
    // A leader split by a glitch is read as its two pieces' sum: one byte
    // more, whose reading gives the data.  (Across a silence both spans may
    // fit, and both readings of the bits where they are all alike: the
    // repeats tell.)
    uint64_t read = 0;
    uint64_t either = 0;
    const auto readingFits = [&](int64_t merged) {
        return PartsEnd(afterSilence, frame, frameBytes + merged, repeatBytes) == frame.end &&
               ReadBits(stream, frame.start + leaderBytes + merged, shape, bits, &read, &either) &&
               SameBits(read, either, frame.data) &&
               RepeatsFit(stream, afterSilence, frame, shape, frameBytes + merged, repeatBytes, bits);
    };
    const int64_t merged = leaderBytes > 0 && !readingFits(0) && readingFits(1) ? 1 : 0;
    frameBytes += static_cast<int32_t>(merged);
    const bool spanFits = PartsEnd(afterSilence, frame, frameBytes, repeatBytes) == frame.end;
    FuzzCheck(spanFits, "span of the frame and its repeats");
    if (!spanFits) return;

    if (leaderBytes > 0) {
        const int32_t sum = stream[frame.start] + (merged != 0 ? stream[frame.start + 1] : 0);
        const uint8_t leader = static_cast<uint8_t>(sum > 255 ? 0 : sum);
        FuzzCheck(Fits(leader, shape.leaders[0]) ||
                      (shape.leaders[1] > 0 && Fits(leader, shape.leaders[1])),
                  "leader interval");
    }
    FuzzCheck(ReadBits(stream, frame.start + leaderBytes + merged, shape, bits, &read, &either),
              "a bit interval fits neither 0 nor 1");
    FuzzCheck(SameBits(read, either, frame.data), "data against the bit intervals");
    if (IsPair(frame.protocol)) {
        // Sharp's first frame has expansion 1 and check 0, Denon's both 0.
        const uint64_t marker = frame.protocol == ProtocolSharp ? kSharpFirstMarker : 0;
        FuzzCheck((frame.data & kSharpMarkerMask) == marker,
                  "Sharp expansion and check bits");
        uint64_t second = 0;
        uint64_t secondEither = 0;
        FuzzCheck(ReadBits(stream, frame.start + bits + 1, shape, bits, &second, &secondEither),
                  "Sharp second frame's bit intervals");
        FuzzCheck(SameBits(second, secondEither, frame.data ^ kSharpInvertedBits),
                  "Sharp second frame is not the first inverted");
    }
    FuzzCheck(RepeatsFit(stream, afterSilence, frame, shape, frameBytes, repeatBytes, bits),
              "a repeat is no repeat of the frame's protocol (a repeat interval, JVC: the frame's bits)");
    CheckPulseFields(frame);
}

// Bi-phase: every interval is 2, 3 or 4 half-bit times (RC6: up to 6,
// around its double-width toggle bit, after the leader of 8).
struct BiPhaseProtocol {
    int32_t protocol;
    double halfBit;
    double leaderHalfBits;  // 0: none
    int32_t shortest;       // half-bit times
    int32_t longest;
    int32_t bits;
};

const BiPhaseProtocol kBiPhaseProtocols[] = {
    {ProtocolRc5, BiPhaseUnitMicroseconds(kRc5Timing), 0, 2, 4, kRc5Timing.bits},
    {ProtocolRc6, BiPhaseUnitMicroseconds(kRc6Timing),
     static_cast<double>(kRc6Timing.leaderMarkUnits + kRc6Timing.leaderSpaceUnits), 2, 6, kRc6Timing.bits},
};

bool FitsHalfBits(uint8_t value, const BiPhaseProtocol& shape)
{
    for (int32_t halfBits = shape.shortest; halfBits <= shape.longest; ++halfBits) {
        if (Fits(value, halfBits * shape.halfBit)) return true;
    }
    return false;
}

void CheckBiPhaseFrame(const std::vector<uint8_t>& stream, const DecodedFrame& frame,
                       const BiPhaseProtocol& shape)
{
    FuzzCheck(frame.bits == shape.bits && frame.repeats == 0, "bi-phase bits or repeats");
    FuzzCheck(frame.data < (uint64_t{1} << shape.bits), "data wider than its bits");
    // At least one interval per two bits, at most one per bit (and the
    // leader).
    const int64_t length = frame.end - frame.start;
    FuzzCheck(length >= 1 && length <= shape.bits + 1, "bi-phase frame length");
    int64_t at = frame.start;
    if (shape.leaderHalfBits > 0) {
        FuzzCheck(Fits(stream[at], shape.leaderHalfBits * shape.halfBit), "RC6 leader");
        ++at;
    }
    for (; at < frame.end; ++at) {
        FuzzCheck(FitsHalfBits(stream[at], shape), "bi-phase interval");
    }
    const uint64_t data = frame.data;
    if (frame.protocol == ProtocolRc5) {
        FuzzCheck(((data >> 13) & 1) == 1, "RC5 first start bit");
        const bool secondStart = ((data >> 12) & 1) != 0;
        FuzzCheck(frame.toggle == static_cast<int32_t>((data >> 11) & 1) &&
                      frame.address == static_cast<int32_t>((data >> 6) & 0x1F) &&
                      frame.command == static_cast<int32_t>(data & 0x3F) + (secondStart ? 0 : 64),
                  "RC5 fields");
    } else {
        FuzzCheck(((data >> 17) & 0xF) == 0x8, "RC6 start and mode bits");
        FuzzCheck(frame.toggle == static_cast<int32_t>((data >> 16) & 1) &&
                      frame.address == static_cast<int32_t>((data >> 8) & 0xFF) &&
                      frame.command == static_cast<int32_t>(data & 0xFF),
                  "RC6 fields");
    }
}

}  // namespace

void CheckDecodedFrame(const std::vector<uint8_t>& stream, const std::vector<bool>& afterSilence,
                       const DecodedFrame& frame)
{
    FuzzCheck(frame.start >= 0 && frame.start < frame.end &&
                  frame.end <= static_cast<int64_t>(stream.size()),
              "frame outside the stream");
    FuzzCheck(frame.errorPercent >= 0 && frame.errorPercent <= kLargestErrorPercent,
              "error beyond 25 %");
    for (const PulseProtocol& shape : kPulseProtocols) {
        if (shape.protocol == frame.protocol) return CheckPulseFrame(stream, afterSilence, frame, shape);
    }
    for (const BiPhaseProtocol& shape : kBiPhaseProtocols) {
        if (shape.protocol == frame.protocol) return CheckBiPhaseFrame(stream, frame, shape);
    }
    FuzzCheck(false, "unknown protocol");
}
