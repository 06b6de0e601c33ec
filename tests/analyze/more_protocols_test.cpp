// Samsung32, JVC, LG, Kaseikyo, Sharp, RC5 and RC6 from generated burst
// trains: codes as the protocols define them, held buttons, jitter, broken
// frames, wrapped pauses, and the readings that share a leader.
#include <gtest/gtest.h>

#include "protocol_cases.h"

namespace {

// Marks a field expected without a value: a toggle for protocols that have none, or a command
// whose complement byte does not match.
const int32_t kNone = kNoValue;
// Start-to-start spacing between separate presses. It is longer than every repeat spacing used in
// the cases, so frames this far apart are expected as new presses.
const double kPress = 300000;

// Address byte in bits 0–7 and again in 8–15, command in 16–23, its complement in 24–31: address
// 0x07 and command 0x02 give 0xFD020707.
uint32_t SamsungData(uint32_t address, uint32_t command) {
    return (address & 0xFF) | ((address & 0xFF) << 8) | ((command & 0xFF) << 16) | ((~command & 0xFF) << 24);
}

// 5-bit address in bits 0–4, command in 5–12, bit 13 set: 0x11 and 0x5A give 0x2B51. XOR with
// 0x7FE0 flips bits 5–14, everything but the address, which is how a pair's second frame is made.
uint32_t SharpBits(uint32_t address, uint32_t command) {
    return (address & 0x1F) | ((command & 0xFF) << 5) | (1u << 13);
}

void AddSharpPair(IrSignal* s, double at, uint32_t bits, uint32_t secondBits) {
    AddFrame(s, at, SharpPeriods(bits));
    AddFrame(s, at + 40000, SharpPeriods(secondBits));
}

// Start bit 13, second start bit 12, toggle 11, address in 6–10, the command's low six bits in
// 0–5. The second start bit is cleared from command 64 up: 0x05, 0x35, toggle 1 gives 0x3975;
// 0x0A, 0x45, toggle 0 gives 0x2285.
uint32_t Rc5Bits(uint32_t address, uint32_t command, uint32_t toggle) {
    const uint32_t secondStart = command < 64 ? 1 : 0;
    return (1u << 13) | (secondStart << 12) | ((toggle & 1) << 11) | ((address & 0x1F) << 6) | (command & 0x3F);
}

// Bytes of an RC5 frame: one per burst after the first.
int64_t Rc5Bytes(uint32_t bits) { return static_cast<int64_t>(Rc5Offsets(bits).size()) - 1; }
// Adding one for the pause byte gives the next frame's expected start.
int64_t Rc6Bytes(uint32_t a, uint32_t c, uint32_t t) { return static_cast<int64_t>(Rc6Offsets(a, c, t).size()) - 1; }

// Built once. Expected starts are byte indexes into the signal's bytes, so three Samsung32 frames
// with their pauses start at 0, 34 and 68. The trailing numbers are the jitter fraction and the
// count of unclaimed runs.
const std::vector<ProtocolCase>& Cases() {
    static const std::vector<ProtocolCase> cases = {
        {"Samsung32 held: each frame its own",
         [](IrSignal* s) {
             for (int32_t i = 0; i < 3; ++i) {
                 AddFrame(s, i * 108000, SamsungPeriods(SamsungData(0x07, 0x02)));
             }
         },
         {{ProtocolSamsung32, 0, 32, 0xFD020707, 0x07, 0x02, 0, kNone},
          {ProtocolSamsung32, 34, 32, 0xFD020707, 0x07, 0x02, 0, kNone},
          {ProtocolSamsung32, 68, 32, 0xFD020707, 0x07, 0x02, 0, kNone}},
         0.08},
        {"Samsung32 command without its complement",
         [](IrSignal* s) { AddFrame(s, 0, SamsungPeriods(0x12340707)); },
         {{ProtocolSamsung32, 0, 32, 0x12340707, 0x07, kNone, 0, kNone}}},
        {"JVC with leader-less repeats",
         [](IrSignal* s) {
             // The two leaderless copies count as the first frame's 2 repeats; the new press
             // changes the command and is expected at byte 52.
             AddFrame(s, 0, JvcPeriods(0x03, 0x17, true));
             AddFrame(s, 55000, JvcPeriods(0x03, 0x17, false));
             AddFrame(s, 110000, JvcPeriods(0x03, 0x17, false));
             AddFrame(s, kPress, JvcPeriods(0x03, 0x18, true));
         },
         // frame 0..16, pause, repeat 18..33, pause, repeat 35..50, pause
         {{ProtocolJvc, 0, 16, 0x1703, 0x03, 0x17, 2, kNone},
          {ProtocolJvc, 52, 16, 0x1803, 0x03, 0x18, 0, kNone}},
         0.08},
        {"JVC, not NEC, across a pause that reads as a bit",
         [](IrSignal* s) {
             // The copy that follows sits behind a pause whose byte wraps to 17, and it is still
             // expected as this frame's one repeat.
             AddFrame(s, 0, JvcPeriods(0x21, 0x42, true));
             // leader + 16 bits + this pause + 15 bits would be 32 NEC bits
             AddFrame(s, AfterTicks(*s, 3 * 256 + 17), JvcPeriods(0x21, 0x42, false));
             AddFrame(s, LastStart(*s) + kPress, JvcPeriods(0x21, 0x43, true));
         },
         {{ProtocolJvc, 0, 16, 0x4221, 0x21, 0x42, 1, kNone},
          {ProtocolJvc, 35, 16, 0x4321, 0x21, 0x43, 0, kNone}}},
        {"LG: 28 bits behind NEC's leader, with NEC-style repeats",
         [](IrSignal* s) {
             // The NEC repeat 108000 later counts as the LG frame's 1 repeat.
             AddFrame(s, 0, LgPeriods(0x880A0A5));
             AddFrame(s, 108000, NecRepeatPeriods());
             AddFrame(s, kPress, NecPeriods(NecData(0x04, 0x08)));
         },
         {{ProtocolLg, 0, 28, 0x880A0A5, kNone, kNone, 1, kNone},
          {ProtocolNec, 32, 32, NecData(0x04, 0x08), 0x04, 0x08, 0, kNone}},
         0.08},
        {"LG with the shorter leader, its pause reading as a bit",
         [](IrSignal* s) {
             // The leader period becomes 12600 (8400 + 4200); the copy after a pause whose byte
             // wraps to 18 keeps the normal leader.
             std::vector<double> periods = LgPeriods(0x1234567);
             periods[0] = 8400 + 4200;
             AddFrame(s, 0, periods);
             AddFrame(s, AfterTicks(*s, 2 * 256 + 18), LgPeriods(0x1234567));
         },
         {{ProtocolLg, 0, 28, 0x1234567, kNone, kNone, 0, kNone},
          {ProtocolLg, 30, 28, 0x1234567, kNone, kNone, 0, kNone}}},
        {"Kaseikyo: vendor, then 32 data bits",
         [](IrSignal* s) {
             // Vendor 0x2002 in the low 16 bits and 32 data bits above it give the 48-bit data
             // 0x3D0A08002002.
             AddFrame(s, 0, KaseikyoPeriods(0x2002 | (0x3D0A0800ull << 16)));
             AddFrame(s, 130000, KaseikyoPeriods(0x2002 | (0x3D0A0801ull << 16)));
         },
         {{ProtocolKaseikyo, 0, 48, 0x3D0A08002002ull, kNone, kNone, 0, kNone},
          {ProtocolKaseikyo, 50, 48, 0x3D0A08012002ull, kNone, kNone, 0, kNone}},
         0.08},
        {"Sharp: only the pair is a frame",
         [](IrSignal* s) {
             // Only this inverted pair is expected as Sharp; the lone frame and the uninverted
             // pair give no frame, and the case expects one unclaimed run.
             AddSharpPair(s, 0, SharpBits(0x11, 0x5A), SharpBits(0x11, 0x5A) ^ 0x7FE0);
             // a lone frame, then a pair whose second frame is not inverted
             AddFrame(s, kPress, SharpPeriods(SharpBits(0x11, 0x5B)));
             AddSharpPair(s, 2 * kPress + 7000, SharpBits(0x11, 0x5C), SharpBits(0x11, 0x5C));
             // a frame without a leader follows a pause that does not
             // look like a bit (a wrapped one that does is no pause)
             AddSharpPair(s, AfterTicks(*s, 4 * 256 + 150), SharpBits(0x02, 0xC3),
                          SharpBits(0x02, 0xC3) ^ 0x7FE0);
         },
         // pair 0..30, pause; lone 32..46, pause; bad pair 48..78, pause
         {{ProtocolSharp, 0, 15, SharpBits(0x11, 0x5A), 0x11, 0x5A, 0, kNone},
          {ProtocolSharp, 80, 15, SharpBits(0x02, 0xC3), 0x02, 0xC3, 0, kNone}},
         0.08, 1},
        {"Kaseikyo, then Sharp and Denon pairs after pauses that wrapped to a bit and to a 3.5 ms gap",
         [](IrSignal* s) {
             // Sharp's bits fit Kaseikyo's windows: the pause and the pair's
             // first bit look like the train going on.
             AddFrame(s, 0, KaseikyoPeriods(0x2002 | (0x3D0A0800ull << 16)));
             // The pause byte wraps to 27, which is 1728 us at 64 us a tick.
             AddSharpPair(s, AfterTicks(*s, 6 * 256 + 27), SharpBits(0x11, 0x5A), SharpBits(0x11, 0x5A) ^ 0x7FE0);
             AddFrame(s, LastStart(*s) + kPress, KaseikyoPeriods(0x2002 | (0x3D0A0801ull << 16)));
             // Pause byte 55, which is 3520 us; without bit 13 this pair is expected as Denon
             // rather than Sharp.
             AddSharpPair(s, AfterTicks(*s, 6 * 256 + 55), 0x03 | (0x42 << 5), (0x03 | (0x42 << 5)) ^ 0x7FE0);
         },
         // Kaseikyo 0..48, pause; pair 50..80, pause; Kaseikyo 82..130, pause
         {{ProtocolKaseikyo, 0, 48, 0x3D0A08002002ull, kNone, kNone, 0, kNone},
          {ProtocolSharp, 50, 15, SharpBits(0x11, 0x5A), 0x11, 0x5A, 0, kNone},
          {ProtocolKaseikyo, 82, 48, 0x3D0A08012002ull, kNone, kNone, 0, kNone},
          {ProtocolDenon, 132, 15, 0x03 | (0x42 << 5), 0x03, 0x42, 0, kNone}},
         0.03},
        {"RC6, then a Denon pair after a pause that wrapped to a bi-phase step",
         [](IrSignal* s) {
             AddOffsets(s, 0, Rc6Offsets(0x04, 0x0C, 0));
             AddSharpPair(s, AfterTicks(*s, 6 * 256 + 28), 0x03 | (0x42 << 5), (0x03 | (0x42 << 5)) ^ 0x7FE0);
         },
         {{ProtocolRc6, 0, 21, 0x10040C, 0x04, 0x0C, 0, 0},
          {ProtocolDenon, Rc6Bytes(4, 12, 0) + 1, 15, 0x03 | (0x42 << 5), 0x03, 0x42, 0, kNone}},
         0.03},
        {"RC5 with toggle, RC5X, and a last bit without a burst",
         [](IrSignal* s) {
             // Frames 113778 apart. Each expected start adds up the earlier frames' bytes plus one
             // pause byte per frame.
             AddOffsets(s, 0, Rc5Offsets(Rc5Bits(0x05, 0x35, 1)));
             AddOffsets(s, 113778, Rc5Offsets(Rc5Bits(0x0A, 0x45, 0)));
             AddOffsets(s, 2 * 113778, Rc5Offsets(Rc5Bits(0x0A, 0x02, 1)));
         },
         {{ProtocolRc5, 0, 14, 0x3975, 0x05, 0x35, 0, 1},
          {ProtocolRc5, Rc5Bytes(0x3975) + 1, 14, 0x2285, 0x0A, 0x45, 0, 0},
          {ProtocolRc5, Rc5Bytes(0x3975) + Rc5Bytes(0x2285) + 2, 14, 0x3A82, 0x0A, 0x02, 0, 1}},
         0.08},
        {"RC5 ending in a space, its pause reading as 2T",
         [](IrSignal* s) {
             // Subtracting 889 places that burst exactly 256 + 28 ticks after the first frame, so
             // the pause byte wraps to 28 (1792 us).
             AddOffsets(s, 0, Rc5Offsets(Rc5Bits(0x0A, 0x02, 1)));
             // the next frame's first burst (889 us into it) 256 + 28 ticks on
             AddOffsets(s, AfterTicks(*s, 256 + 28) - 889, Rc5Offsets(Rc5Bits(0x0A, 0x02, 1)));
         },
         {{ProtocolRc5, 0, 14, 0x3A82, 0x0A, 0x02, 0, 1},
          {ProtocolRc5, Rc5Bytes(0x3A82) + 1, 14, 0x3A82, 0x0A, 0x02, 0, 1}}},
        {"RC6 mode 0 with the toggle",
         [](IrSignal* s) {
             // Identical frames stay two frames with zero repeats. The data holds the command in
             // bits 0–7, the address in 8–15, the toggle at 16 and bit 20 set: 0xF1, 0x81 with
             // toggle 1 gives 0x11F181.
             AddOffsets(s, 0, Rc6Offsets(0x04, 0x0C, 0));
             AddOffsets(s, 107000, Rc6Offsets(0x04, 0x0C, 0));
             AddOffsets(s, kPress, Rc6Offsets(0xF1, 0x81, 1));
         },
         {{ProtocolRc6, 0, 21, 0x10040C, 0x04, 0x0C, 0, 0},
          {ProtocolRc6, Rc6Bytes(4, 12, 0) + 1, 21, 0x10040C, 0x04, 0x0C, 0, 0},
          {ProtocolRc6, 2 * (Rc6Bytes(4, 12, 0) + 1), 21, 0x11F181, 0xF1, 0x81, 0, 1}},
         0.08},
        {"RC6 broken off, then whole",
         [](IrSignal* s) {
             // A frame cut to its first 8 offsets, then a whole one with command 0x0D. Only the
             // whole frame is expected, at byte 8, with one unclaimed run.
             std::vector<double> offsets = Rc6Offsets(0x04, 0x0C, 1);
             offsets.resize(8);
             AddOffsets(s, 0, offsets);
             AddOffsets(s, 107000, Rc6Offsets(0x04, 0x0D, 1));
         },
         {{ProtocolRc6, 8, 21, 0x11040D, 0x04, 0x0D, 0, 1}},
         0, 1},
    };
    return cases;
}

TEST(MoreProtocols, Cases) {
    for (const ProtocolCase& c : Cases()) {
        CheckProtocolCase(c);
    }
}

}  // namespace
