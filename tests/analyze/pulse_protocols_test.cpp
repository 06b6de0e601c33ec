// NEC and Sony from generated burst trains: codes as the protocols define
// them, repeats, jitter, broken frames, wrapped pauses, Sony's length.
#include <gtest/gtest.h>

#include "protocol_cases.h"

namespace {

// Start-to-start spacing of an NEC frame and each of its repeat frames.
const double kNecPeriod = 108000;
// Start-to-start spacing of held Sony frames, each expected as its own frame.
const double kSonyPeriod = 45000;
const double kPress = 300000;  // between separate presses

// A press of NEC address/command with `repeats` repeat frames, at `at`.
void AddNecPress(IrSignal* s, double at, uint32_t data, int32_t repeats) {
    // Each repeat adds two bytes, which is why expected starts step 34, 36 and 38 apart after
    // presses with 0, 1 and 2 repeats.
    AddFrame(s, at, NecPeriods(data));
    for (int32_t r = 1; r <= repeats; ++r) {
        AddFrame(s, at + r * kNecPeriod, NecRepeatPeriods());
    }
}

// Seven command bits in bits 0–6 and the address from bit 7 up, unmasked: command 0x15 with
// address 0x01 gives 0x95.
uint32_t SonyCode(uint32_t command, uint32_t address, int32_t) {
    return (command & 0x7F) | (address << 7);
}

const int32_t kNone = kNoValue;

// Built once. NEC data packs address, its complement, command and its complement from the low byte
// up, so 0x00, 0x45 gives 0xBA45FF00. A top byte that is not the command's complement leaves the
// command without a value. A second byte that is not the address's complement makes the address 16
// bits.
const std::vector<ProtocolCase>& NecSonyCases() {
    static const std::vector<ProtocolCase> cases = {
        {"NEC nominal",
         [](IrSignal* s) { AddNecPress(s, 0, NecData(0x00, 0x45), 0); },
         {{ProtocolNec, 0, 32, 0xBA45FF00, 0x00, 0x45, 0, kNone}}},
        {"NEC 16-bit address",
         [](IrSignal* s) { AddNecPress(s, 0, 0xBA451234, 0); },
         {{ProtocolNec, 0, 32, 0xBA451234, 0x1234, 0x45, 0, kNone}}},
        {"NEC command without its complement",
         [](IrSignal* s) { AddNecPress(s, 0, 0x1245FF00, 0); },
         {{ProtocolNec, 0, 32, 0x1245FF00, 0x00, kNone, 0, kNone}}},
        {"NEC held: repeats, then a second press",
         [](IrSignal* s) {
             // The second press starts kPress after the last repeat, so it is expected as a new
             // frame at byte 38, not a third repeat.
             AddNecPress(s, 0, NecData(0x04, 0x08), 2);
             AddNecPress(s, 2 * kNecPeriod + kPress, NecData(0x04, 0x09), 0);
         },
         // frame 0..32, pause, repeat, pause, repeat, pause, leader at 38
         {{ProtocolNec, 0, 32, NecData(0x04, 0x08), 0x04, 0x08, 2, kNone},
          {ProtocolNec, 38, 32, NecData(0x04, 0x09), 0x04, 0x09, 0, kNone}}},
        {"NEC-like section, a 3 ms gap, and more bits: a longer message",
         [](IrSignal* s) {
             // One train: the first frame, a 3000 period, then the second frame's bits without its
             // leader, so 64 bits follow one leader. No frame is expected; the train is the one
             // unclaimed run.
             std::vector<double> periods = NecPeriods(NecData(0x01, 0x02));
             periods.push_back(3000);  // the closing burst and the gap
             const std::vector<double> more = NecPeriods(NecData(0x03, 0x04));
             periods.insert(periods.end(), more.begin() + 1, more.end());
             AddFrame(s, 0, periods);
         },
         {},
         0, 1},
        {"NEC whose wrapped pause reads 3 ms, then the next press's leader",
         [](IrSignal* s) {
             // The pause is 4 × 256 + 47 ticks, so its byte wraps to 47, which is 3008 us at 64 us
             // a tick.
             AddNecPress(s, 0, NecData(0x01, 0x02), 0);
             AddNecPress(s, AfterTicks(*s, 4 * 256 + 47), NecData(0x01, 0x03), 0);
         },
         {{ProtocolNec, 0, 32, NecData(0x01, 0x02), 0x01, 0x02, 0, kNone},
          {ProtocolNec, 34, 32, NecData(0x01, 0x03), 0x01, 0x03, 0, kNone}}},
        {"NEC with 8 % jitter",
         [](IrSignal* s) {
             // Six presses kPress apart with 0, 1, 2, 0, 1, 2 repeats, and address and command
             // stepping by one.
             for (int32_t i = 0; i < 6; ++i) {
                 AddNecPress(s, i * kPress, NecData(0x10 + i, 0x20 + i), i % 3);
             }
         },
         {{ProtocolNec, 0, 32, NecData(0x10, 0x20), 0x10, 0x20, 0, kNone},
          {ProtocolNec, 34, 32, NecData(0x11, 0x21), 0x11, 0x21, 1, kNone},
          {ProtocolNec, 70, 32, NecData(0x12, 0x22), 0x12, 0x22, 2, kNone},
          {ProtocolNec, 108, 32, NecData(0x13, 0x23), 0x13, 0x23, 0, kNone},
          {ProtocolNec, 142, 32, NecData(0x14, 0x24), 0x14, 0x24, 1, kNone},
          {ProtocolNec, 178, 32, NecData(0x15, 0x25), 0x15, 0x25, 2, kNone}},
         0.08},
        // (16 or more bits after the leader would be a JVC frame: its leader
        // window holds NEC's)
        {"NEC broken off after 12 bits, then a whole frame",
         [](IrSignal* s) {
             // The first 13 periods: the leader plus 12 bits.
             std::vector<double> periods = NecPeriods(NecData(0x01, 0x02));
             periods.resize(1 + 12);
             AddFrame(s, 0, periods);
             AddNecPress(s, 100000, NecData(0x01, 0x02), 0);
         },
         // the broken frame's 13 bytes and the pause are unclaimed
         {{ProtocolNec, 14, 32, NecData(0x01, 0x02), 0x01, 0x02, 0, kNone}},
         0, 1},
        {"NEC after wrapped pauses that read as a leader and as a bit",
         [](IrSignal* s) {
             // The pause bytes wrap to 211 (13504 us, about an NEC leader) and to 18 (1152 us,
             // about a bit).
             AddNecPress(s, 0, NecData(0x07, 0x01), 0);
             AddNecPress(s, AfterTicks(*s, 3 * 256 + 211), NecData(0x07, 0x02), 0);
             AddNecPress(s, AfterTicks(*s, 4 * 256 + 18), NecData(0x07, 0x03), 0);
         },
         {{ProtocolNec, 0, 32, NecData(0x07, 0x01), 0x07, 0x01, 0, kNone},
          {ProtocolNec, 34, 32, NecData(0x07, 0x02), 0x07, 0x02, 0, kNone},
          {ProtocolNec, 68, 32, NecData(0x07, 0x03), 0x07, 0x03, 0, kNone}}},
        {"Sony 12 held: three frames of their own",
         [](IrSignal* s) {
             // Each frame is expected on its own with zero repeats, 13 bytes after the last.
             for (int32_t i = 0; i < 3; ++i) {
                 AddFrame(s, i * kSonyPeriod, SonyPeriods(SonyCode(0x15, 0x01, 12), 12));
             }
         },
         {{ProtocolSony, 0, 12, 0x095, 0x1, 0x15, 0, kNone},
          {ProtocolSony, 13, 12, 0x095, 0x1, 0x15, 0, kNone},
          {ProtocolSony, 26, 12, 0x095, 0x1, 0x15, 0, kNone}}},
        {"Sony 15 and 20, the length from what follows",
         [](IrSignal* s) {
             AddFrame(s, 0, SonyPeriods(SonyCode(0x15, 0x97, 15), 15));
             // A Sony 20 code built by hand: command 0x15 in bits 0–6, device 0x01 in 7–11 and
             // 0x5A from bit 12, giving 0x5A095.
             AddFrame(s, kSonyPeriod, SonyPeriods(0x15 | (0x01 << 7) | (0x5A << 12), 20));
             AddFrame(s, 2 * kSonyPeriod, SonyPeriods(SonyCode(0x15, 0x97, 15), 15));
         },
         // data: the measured 14 and 19 bits; address: the measured ones
         // (Sony 20: the 5-bit device)
         {{ProtocolSony, 0, 15, 0x0B95, 0x17, 0x15, 0, kNone},
          {ProtocolSony, 16, 20, 0x5A095, 0x01, 0x15, 0, kNone},
          {ProtocolSony, 37, 15, 0x0B95, 0x17, 0x15, 0, kNone}}},
        {"Sony 12 whose pause reads as a bit",
         [](IrSignal* s) {
             AddFrame(s, 0, SonyPeriods(SonyCode(0x2A, 0x03, 12), 12));
             // The pause byte wraps to 28, which is 1792 us.
             AddFrame(s, AfterTicks(*s, 256 + 28), SonyPeriods(SonyCode(0x2A, 0x03, 12), 12));
         },
         {{ProtocolSony, 0, 12, 0x1AA, 0x3, 0x2A, 0, kNone},
          {ProtocolSony, 13, 12, 0x1AA, 0x3, 0x2A, 0, kNone}}},
        {"Sony with 8 % jitter",
         [](IrSignal* s) {
             // Commands 0x40 to 0x43 at address 1, so the data runs from 0x0C0 to 0x0C3.
             for (int32_t i = 0; i < 4; ++i) {
                 AddFrame(s, i * kSonyPeriod, SonyPeriods(SonyCode(0x40 + i, 0x01, 12), 12));
             }
         },
         {{ProtocolSony, 0, 12, 0x0C0, 0x1, 0x40, 0, kNone},
          {ProtocolSony, 13, 12, 0x0C1, 0x1, 0x41, 0, kNone},
          {ProtocolSony, 26, 12, 0x0C2, 0x1, 0x42, 0, kNone},
          {ProtocolSony, 39, 12, 0x0C3, 0x1, 0x43, 0, kNone}},
         0.08},
    };
    return cases;
}

TEST(PulseProtocols, NecAndSonyCases) {
    for (const ProtocolCase& c : NecSonyCases()) {
        CheckProtocolCase(c);
    }
}

}  // namespace
