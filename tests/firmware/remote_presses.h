// Button presses of real remotes as burst trains (burst_trains.h): each
// protocol's frames with their published marks, held buttons' repeats at
// the protocol's frame period.  Each function adds a press whose first
// burst starts at `at` (us) and returns where the next press may begin:
// one frame period after its last frame's start.
#pragma once

#include <cstdint>
#include <vector>

#include "burst_trains.h"

// NEC: the frame of address and command, then `repeats` repeat frames.
double AddNecPress(BurstTrain* train, double at, uint32_t address, uint32_t command,
                   int32_t repeats);
// Sony: `code` (command, then address and extended bits, lowest first) in
// frames of 12, 15 or 20 bits, sent `times` times.
double AddSonyPress(BurstTrain* train, double at, uint32_t code, int32_t length, int32_t times);
// Samsung32: the frame sent `times` times.
double AddSamsungPress(BurstTrain* train, double at, uint32_t address, uint32_t command,
                       int32_t times);
// JVC: the frame, then `repeats` frames without leader.
double AddJvcPress(BurstTrain* train, double at, uint32_t address, uint32_t command,
                   int32_t repeats);
// RC5 and RC6 (mode 0): one frame.
double AddRc5Press(BurstTrain* train, double at, uint32_t address, uint32_t command,
                   uint32_t toggle);
double AddRc6Press(BurstTrain* train, double at, uint32_t address, uint32_t command,
                   uint32_t toggle);
// A long air-conditioner message: a leader of 3.4 ms mark and 1.75 ms
// space, then the bytes' bits, least significant first, each a 430 us mark
// and a space of 430 us (0) or 1300 us (1).
double AddAirConditionerMessage(BurstTrain* train, double at, const std::vector<uint8_t>& bytes);
