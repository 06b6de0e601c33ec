// The module's output for trains of infrared bursts: low from each burst's
// start for its mark, high between bursts.  Frames come from the
// protocols' published timings (the test side's IrSignal), each burst
// lasting the protocol's bit mark; the firmware sees the starts (falling
// edges), the ends only have to come between them.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "avr_receiver.h"
#include "ir_signal.h"

// Burst starts (IrSignal) with a mark for each.
struct BurstTrain {
    IrSignal signal;
    std::vector<double> marks;  // us, one per start
};

// Gives every burst added since the last call this mark.
void MarkNewBursts(BurstTrain* train, double markMicroseconds);

// A frame of pulse-distance periods at `at` us: its first burst lasts
// `leaderMark` us, the others `mark` us.
void AddFrameBursts(BurstTrain* train, double at, const std::vector<double>& periods,
                    double leaderMark, double mark);
// A bi-phase frame's burst offsets at `at` us, its bursts lasting `mark` us.
void AddOffsetBursts(BurstTrain* train, double at, const std::vector<double>& offsets, double mark);

// The level changes on PD2 for the train, in cycles from reset.  A burst
// ends no later than half-way to the next start, so every start is a
// falling edge.
std::vector<PinChange> PinChangesOf(const BurstTrain& train);

// The falling edges of a list of changes.
std::vector<uint64_t> FallingEdgesOf(const std::vector<PinChange>& changes);

// Runs the built firmware on the train until its last byte has left;
// false with run->error set if the simulation fails.
bool RunFirmwareOnTrain(const BurstTrain& train, FirmwareRun* run);

// The cycle of a time in us.
uint64_t CycleAt(double microseconds);
