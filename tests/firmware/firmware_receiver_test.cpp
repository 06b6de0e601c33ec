// The receiver's firmware (irtick-receiver.elf) in a simulated ATmega328P:
// the burst envelopes of real frames and of trains at every rate driven on
// PD2, every byte the USART sends checked against the interval it measures
// (receiver_checks.h).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "avr_receiver.h"
#include "burst_trains.h"
#include "receiver_checks.h"

namespace {

// Published timings (us) of what the trains below send: bit marks and
// leader marks, and the frame periods of held buttons.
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
// A long air-conditioner message: a leader of 3.4 ms mark and 1.75 ms
// space, then bits of 430 us mark and 430 (0) or 1300 (1) us space,
// least significant bit of each byte first.
constexpr double kAcMark = 430;
constexpr double kAcLeaderMark = 3400;
constexpr double kAcLeaderSpace = 1750;
constexpr double kAcZeroSpace = 430;
constexpr double kAcOneSpace = 1300;

// The firmware's first burst comes this soon after reset: it must be
// measuring by then.
constexpr double kFirstBurstMicroseconds = 200;
// After the last burst: time for the last byte to leave.
constexpr double kTailMicroseconds = 5000;

std::vector<double> AirConditionerPeriods(const std::vector<uint8_t>& bytes)
{
    std::vector<double> periods{kAcLeaderMark + kAcLeaderSpace};
    for (uint8_t byte : bytes) {
        for (int bit = 0; bit < 8; ++bit) {
            periods.push_back(kAcMark + (((byte >> bit) & 1) != 0 ? kAcOneSpace : kAcZeroSpace));
        }
    }
    return periods;
}

uint32_t SamsungData(uint32_t address, uint32_t command)
{
    return (address & 0xFF) | ((address & 0xFF) << 8) | ((command & 0xFF) << 16) |
           ((~command & 0xFF) << 24);
}

// RC5: two start bits, the toggle, 5 address bits, 6 command bits.
uint32_t Rc5Bits(uint32_t address, uint32_t command, uint32_t toggle)
{
    return (3u << 12) | ((toggle & 1u) << 11) | ((address & 0x1F) << 6) | (command & 0x3F);
}

// Random bursts: each interval from `pick`, each mark anything from 5 us
// up to the interval.
BurstTrain RandomTrain(uint32_t seed, int32_t count, const std::function<double(std::mt19937*)>& pick)
{
    std::mt19937 random(seed);
    BurstTrain train;
    double at = kFirstBurstMicroseconds;
    for (int32_t i = 0; i < count; ++i) {
        const double interval = pick(&random);
        std::uniform_real_distribution<double> mark(5, std::max(6.0, interval));
        AddFrameBursts(&train, at, {}, mark(random), 0);
        at += interval;
    }
    return train;
}

struct TrainCase {
    const char* name;
    std::function<BurstTrain()> build;
    // Every interval at least 180 us: no start may be lost or merged.
    bool everyStartReported;
};

void PrintTo(const TrainCase& testCase, std::ostream* out) { *out << testCase.name; }

const TrainCase kTrainCases[] = {
    {"NecWithRepeatsRightAfterReset",
     [] {
         BurstTrain train;
         const double at = kFirstBurstMicroseconds;
         AddFrameBursts(&train, at, NecPeriods(NecData(0x00, 0x45)), kNecLeaderMark, kNecMark);
         for (int repeat = 1; repeat <= 3; ++repeat) {
             AddFrameBursts(&train, at + repeat * kNecFramePeriod, NecRepeatPeriods(), kNecLeaderMark,
                            kNecMark);
         }
         return train;
     },
     true},
    {"Sony12Sony15Sony20",
     [] {
         BurstTrain train;
         double at = kFirstBurstMicroseconds;
         for (int32_t length : {12, 15, 20}) {
             for (int times = 0; times < 3; ++times) {
                 AddFrameBursts(&train, at, SonyPeriods(0x95 + length, length), kSonyLeaderMark,
                                kSonyMark);
                 at += kSonyFramePeriod;
             }
             at += 100000;
         }
         return train;
     },
     true},
    {"Rc5Rc6",
     [] {
         BurstTrain train;
         double at = kFirstBurstMicroseconds;
         for (uint32_t toggle : {0u, 1u}) {
             AddOffsetBursts(&train, at, Rc5Offsets(Rc5Bits(0x05, 0x35, toggle)), kRc5HalfBit);
             at += kRc5FramePeriod;
         }
         for (uint32_t toggle : {0u, 1u}) {
             AddOffsetBursts(&train, at, Rc6Offsets(0x00, 0x0C, toggle), kRc6HalfBit);
             at += kRc6FramePeriod;
         }
         return train;
     },
     true},
    {"SamsungJvc",
     [] {
         BurstTrain train;
         double at = kFirstBurstMicroseconds;
         for (int times = 0; times < 2; ++times) {
             AddFrameBursts(&train, at, SamsungPeriods(SamsungData(0x07, 0x02)), kSamsungLeaderMark,
                            kNecMark);
             at += kNecFramePeriod;
         }
         AddFrameBursts(&train, at, JvcPeriods(0x03, 0x17, true), kJvcLeaderMark, kJvcMark);
         for (int repeat = 1; repeat <= 2; ++repeat) {
             AddFrameBursts(&train, at + repeat * kJvcFramePeriod, JvcPeriods(0x03, 0x17, false),
                            kJvcMark, kJvcMark);
         }
         return train;
     },
     true},
    {"AirConditionerMessage",
     [] {
         BurstTrain train;
         const std::vector<uint8_t> message{0x23, 0xCB, 0x26, 0x01, 0x00, 0x20, 0x08, 0x06, 0x30,
                                            0x45, 0x67, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F};
         AddFrameBursts(&train, kFirstBurstMicroseconds, AirConditionerPeriods(message),
                        kAcLeaderMark, kAcMark);
         return train;
     },
     true},
    {"Bursts180To300MicrosecondsApart",
     [] {
         return RandomTrain(180, 2000, [](std::mt19937* random) {
             return std::uniform_real_distribution<double>(180, 300)(*random);
         });
     },
     true},
    // Faster than bytes can leave (175 us each): starts merge, time stays.
    {"BurstsCloserThanOneByte",
     [] {
         return RandomTrain(90, 2000, [](std::mt19937* random) {
             return std::uniform_real_distribution<double>(40, 175)(*random);
         });
     },
     false},
    // From glitches of a few us to pauses that wrap the counter many times.
    {"RandomIntervals",
     [] {
         return RandomTrain(7, 3000, [](std::mt19937* random) {
             return std::exp(std::uniform_real_distribution<double>(std::log(3.0), std::log(60000.0))(*random));
         });
     },
     false},
};

class FirmwareReceiver : public ::testing::TestWithParam<TrainCase> {};

TEST_P(FirmwareReceiver, SendsEveryIntervalWithinOneTickAndLosesNoTime)
{
    const BurstTrain train = GetParam().build();
    const std::vector<PinChange> changes = PinChangesOf(train);
    const std::vector<uint64_t> edges = FallingEdgesOf(changes);
    FirmwareRun run;
    ASSERT_TRUE(RunFirmware(IRTICK_FIRMWARE_ELF, changes,
                            CycleAt(train.signal.starts.back() + kTailMicroseconds), &run))
        << run.error;
    EXPECT_FALSE(run.unmodelledInterrupt);
    // The 8N1 frame at 57,143 baud: 175 us.
    EXPECT_EQ(UsartBitCycles(run.usart.registers) * UsartFrameBits(run.usart.registers),
              175 * kCyclesPerMicrosecond);

    const ReceiverVerdict verdict = JudgeReceiverBytes(edges, run.usart);
    EXPECT_TRUE(verdict.faults.empty()) << DescribeFaults(verdict);
    if (GetParam().everyStartReported) {
        EXPECT_EQ(verdict.reported, static_cast<int32_t>(edges.size()) - 1);
    }
    RecordProperty("edges", static_cast<int>(edges.size()));
    RecordProperty("reported", verdict.reported);
    RecordProperty("merged", verdict.merged);
    RecordProperty("glitches", verdict.glitches);
    std::printf("%zu edges: %d bytes, %d merged, %d glitches; largest error %.3f ticks\n",
                edges.size(), verdict.reported, verdict.merged, verdict.glitches,
                verdict.largestErrorTicks);
}

INSTANTIATE_TEST_SUITE_P(Trains, FirmwareReceiver, ::testing::ValuesIn(kTrainCases),
                         [](const ::testing::TestParamInfo<TrainCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
