/*
 * Builds remote button presses as bursts on a BurstTrain with each protocol's leader and bit
 * marks. Pulse-distance protocols get period lists placed by AddFrameBursts, and RC5 and RC6 get
 * half-bit offsets placed by AddOffsetBursts. Repeats sit at whole frame periods from `at`, and
 * each function returns where the next press may start.
 */
#include "remote_presses.h"

namespace {

// Published timings (us): marks, leader marks and the frame periods of
// held buttons.
constexpr double kNecMark = 560;
constexpr double kNecLeaderMark = 9000;
constexpr double kNecFramePeriod = 108000;
constexpr double kSonyMark = 600;
constexpr double kSonyLeaderMark = 2400;
constexpr double kSonyFramePeriod = 45000;
constexpr double kSamsungLeaderMark = 4500;
constexpr double kJvcMark = 525;
constexpr double kJvcLeaderMark = 8400;
constexpr double kJvcFramePeriod = 55000;
constexpr double kRc5HalfBit = 889;
constexpr double kRc5FramePeriod = 113778;
constexpr double kRc6HalfBit = 444;
constexpr double kRc6FramePeriod = 107000;
constexpr double kAcMark = 430;
constexpr double kAcLeaderMark = 3400;
constexpr double kAcLeaderSpace = 1750;
constexpr double kAcZeroSpace = 430;
constexpr double kAcOneSpace = 1300;
// After the message's last burst: silence before anything else.
constexpr double kAcQuietAfter = 100000;

}  // namespace

double AddNecPress(BurstTrain* train, double at, uint32_t address, uint32_t command,
                   int32_t repeats)
{
    // The first frame carries the data periods behind a 9 ms leader mark, with 560 us bit marks.
    AddFrameBursts(train, at, NecPeriods(NecData(address, command)), kNecLeaderMark, kNecMark);
    for (int32_t repeat = 1; repeat <= repeats; ++repeat) {
        AddFrameBursts(train, at + repeat * kNecFramePeriod, NecRepeatPeriods(), kNecLeaderMark,
                       kNecMark);
    }
    // With 2 repeats, frames start at at, at+108000 and at+216000, and the return is at+324000:
    // one frame period after the last repeat's start.
    return at + (repeats + 1) * kNecFramePeriod;
}

double AddSonyPress(BurstTrain* train, double at, uint32_t code, int32_t length, int32_t times)
{
    for (int32_t frame = 0; frame < times; ++frame) {
        AddFrameBursts(train, at + frame * kSonyFramePeriod, SonyPeriods(code, length),
                       kSonyLeaderMark, kSonyMark);
    }
    // For 3 frames the return is at+135000, one Sony frame period after the third frame's start.
    return at + times * kSonyFramePeriod;
}

double AddSamsungPress(BurstTrain* train, double at, uint32_t address, uint32_t command,
                       int32_t times)
{
    // Address twice, command and its complement.
    const uint32_t data = (address & 0xFF) | ((address & 0xFF) << 8) | ((command & 0xFF) << 16) |
                          ((~command & 0xFF) << 24);
    // Samsung reuses NEC's frame period and bit mark with its own 4.5 ms leader mark. Address 0x07
    // and command 0x02 give data 0xFD020707.
    for (int32_t frame = 0; frame < times; ++frame) {
        AddFrameBursts(train, at + frame * kNecFramePeriod, SamsungPeriods(data),
                       kSamsungLeaderMark, kNecMark);
    }
    return at + times * kNecFramePeriod;
}

double AddJvcPress(BurstTrain* train, double at, uint32_t address, uint32_t command,
                   int32_t repeats)
{
    AddFrameBursts(train, at, JvcPeriods(address, command, true), kJvcLeaderMark, kJvcMark);
    for (int32_t repeat = 1; repeat <= repeats; ++repeat) {
        // Repeat frames pass an ordinary bit mark as the leader mark and leader-less periods, so
        // they start without the 8.4 ms leader.
        AddFrameBursts(train, at + repeat * kJvcFramePeriod, JvcPeriods(address, command, false),
                       kJvcMark, kJvcMark);
    }
    return at + (repeats + 1) * kJvcFramePeriod;
}

double AddRc5Press(BurstTrain* train, double at, uint32_t address, uint32_t command,
                   uint32_t toggle)
{
    // Two start bits, the toggle, 5 address bits, 6 command bits.
    const uint32_t bits =
        (3u << 12) | ((toggle & 1u) << 11) | ((address & 0x1F) << 6) | (command & 0x3F);
    // Address 5, command 0x35 and toggle 1 give 0x3000 | 0x800 | 0x140 | 0x35 = 0x3975.
    AddOffsetBursts(train, at, Rc5Offsets(bits), kRc5HalfBit);
    return at + kRc5FramePeriod;
}

double AddRc6Press(BurstTrain* train, double at, uint32_t address, uint32_t command,
                   uint32_t toggle)
{
    // The index of the first mark added lets the leader's mark be lengthened once the offsets are
    // laid. With no offsets, nothing changes.
    const size_t first = train->marks.size();
    AddOffsetBursts(train, at, Rc6Offsets(address, command, toggle), kRc6HalfBit);
    // The leader's mark is six half-bits long.
    if (first < train->marks.size()) train->marks[first] = 6 * kRc6HalfBit;
    return at + kRc6FramePeriod;
}

double AddAirConditionerMessage(BurstTrain* train, double at, const std::vector<uint8_t>& bytes)
{
    // The leader's period is 3400 + 1750 = 5150 us, and each bit is 860 us (0) or 1730 us (1).
    // Byte 0x23 gives the bits 1,1,0,0,0,1,0,0.
    std::vector<double> periods{kAcLeaderMark + kAcLeaderSpace};
    for (uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            periods.push_back(kAcMark + (((byte >> bit) & 1) != 0 ? kAcOneSpace : kAcZeroSpace));
        }
    }
    // The last bit's period ends at the closing burst.
    AddFrameBursts(train, at, periods, kAcLeaderMark, kAcMark);
    // The next press may start 100 ms after the closing burst's start, not a frame period after
    // the message.
    return LastStart(train->signal) + kAcQuietAfter;
}
