/*
 * Builds infrared burst trains for the firmware tests and turns them into pin levels. Each helper
 * appends burst starts to the train's IrSignal and then gives the new starts their marks, keeping
 * marks as long as starts. PinChangesOf turns each start into a falling edge and each mark's end
 * into a rising edge, in cycles. RunFirmwareOnTrain runs the built firmware over those changes
 * until shortly after the last start.
 */
#include "burst_trains.h"

#include <algorithm>
#include <cmath>

void MarkNewBursts(BurstTrain* train, double markMicroseconds)
{
    // resize fills only the entries past the old length, so bursts marked earlier keep their
    // marks.
    train->marks.resize(train->signal.starts.size(), markMicroseconds);
}

void AddFrameBursts(BurstTrain* train, double at, const std::vector<double>& periods,
                    double leaderMark, double mark)
{
    AddFrame(&train->signal, at, periods);
    const size_t first = train->marks.size();
    MarkNewBursts(train, mark);
    // The first new burst is the leader; the check skips a frame that added no bursts.
    if (first < train->marks.size()) train->marks[first] = leaderMark;
}

void AddOffsetBursts(BurstTrain* train, double at, const std::vector<double>& offsets, double mark)
{
    AddOffsets(&train->signal, at, offsets);
    MarkNewBursts(train, mark);
}

namespace {

// After the last burst: time for the last byte to leave.
constexpr double kTailMicroseconds = 5000;

}  // namespace

bool RunFirmwareOnTrain(const BurstTrain& train, FirmwareRun* run)
{
    // Ends kTailMicroseconds after the last start: a last start at 70000 us ends at 75000 us,
    // cycle 1200000.
    return RunFirmware(IRTICK_FIRMWARE_ELF, PinChangesOf(train),
                       CycleAt(LastStart(train.signal) + kTailMicroseconds), run);
}

uint64_t CycleAt(double microseconds)
{
    // Rounds to the nearest cycle: 562.5 us gives 9000 cycles, 0.03 us gives 0.
    return static_cast<uint64_t>(std::llround(microseconds * kCyclesPerMicrosecond));
}

std::vector<PinChange> PinChangesOf(const BurstTrain& train)
{
    const std::vector<double>& starts = train.signal.starts;
    std::vector<PinChange> changes;
    for (size_t i = 0; i < starts.size(); ++i) {
        double end = starts[i] + train.marks[i];
        // Clamped to the midpoint: with starts at 0 and 1000 us, a 900 us mark ends at 500 us.
        if (i + 1 < starts.size()) end = std::min(end, (starts[i] + starts[i + 1]) / 2);
        const uint64_t fall = CycleAt(starts[i]);
        // At least one cycle after the fall, so even a zero mark leaves PD2 low for one cycle and
        // the rise never comes before its fall.
        const uint64_t rise = std::max(CycleAt(end), fall + 1);
        changes.push_back({fall, false});
        changes.push_back({rise, true});
    }
    return changes;
}

std::vector<uint64_t> FallingEdgesOf(const std::vector<PinChange>& changes)
{
    std::vector<uint64_t> edges;
    for (const PinChange& change : changes) {
        if (!change.high) edges.push_back(change.cycle);
    }
    return edges;
}
