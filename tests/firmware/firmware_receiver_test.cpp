// The receiver's firmware (irtick-receiver.elf) in a simulated ATmega328P:
// the burst envelopes of real frames and of trains at every rate driven on
// PD2, every byte the USART sends checked against the interval it measures
// (receiver_checks.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "avr_receiver.h"
#include "burst_trains.h"
#include "receiver_checks.h"
#include "remote_presses.h"

namespace {

// The firmware's first burst comes this soon after reset: it must be
// measuring by then.
constexpr double kFirstBurstMicroseconds = 200;
// Between two presses.
constexpr double kBetweenPresses = 100000;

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
         AddNecPress(&train, kFirstBurstMicroseconds, 0x00, 0x45, 3);
         return train;
     },
     true},
    {"Sony12Sony15Sony20",
     [] {
         BurstTrain train;
         double at = kFirstBurstMicroseconds;
         at = AddSonyPress(&train, at, 0x95, 12, 3) + kBetweenPresses;
         at = AddSonyPress(&train, at, 0x4D15, 15, 3) + kBetweenPresses;
         AddSonyPress(&train, at, 0xC3D15, 20, 3);
         return train;
     },
     true},
    {"Rc5Rc6",
     [] {
         BurstTrain train;
         double at = kFirstBurstMicroseconds;
         at = AddRc5Press(&train, at, 0x05, 0x35, 0);
         at = AddRc5Press(&train, at, 0x05, 0x35, 0) + kBetweenPresses;
         at = AddRc6Press(&train, at, 0x00, 0x0C, 1);
         AddRc6Press(&train, at, 0x00, 0x0C, 1);
         return train;
     },
     true},
    {"SamsungJvc",
     [] {
         BurstTrain train;
         const double at = AddSamsungPress(&train, kFirstBurstMicroseconds, 0x07, 0x02, 2);
         AddJvcPress(&train, at + kBetweenPresses, 0x03, 0x17, 2);
         return train;
     },
     true},
    {"AirConditionerMessage",
     [] {
         BurstTrain train;
         AddAirConditionerMessage(&train, kFirstBurstMicroseconds,
                                  {0x23, 0xCB, 0x26, 0x01, 0x00, 0x20, 0x08, 0x06, 0x30, 0x45,
                                   0x67, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F});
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
    // A second edge just under and over the glitch window (2 ticks) and
    // just after the counter wraps (256 ticks), at every phase of the
    // tick: under 2 ticks it may be a glitch, from 2 ticks on it is a
    // burst start, and 256 or 257 ticks are never a glitch.
    {"EdgesAroundTheGlitchWindowAndTheWrap",
     [] {
         BurstTrain train;
         double at = kFirstBurstMicroseconds;
         for (double ticks : {0.05, 0.5, 1.0, 1.5, 1.95, 2.0, 2.05, 2.5, 3.0, 255.5, 256.0, 256.5,
                              257.0, 257.5}) {
             for (int phase = 0; phase < 16; ++phase) {
                 at += 20000 + phase * 4.0;
                 AddFrameBursts(&train, at, {ticks * kTickMicroseconds}, 30, 30);
             }
         }
         return train;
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
    const std::vector<uint64_t> edges = FallingEdgesOf(PinChangesOf(train));
    FirmwareRun run;
    ASSERT_TRUE(RunFirmwareOnTrain(train, &run)) << run.error;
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
