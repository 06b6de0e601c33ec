// The simulated firmware's bytes on their way to a program: run the
// firmware on a train of presses, then write each byte the USART sent into
// the port's far end at the moment its stop bit ended, on the simulated
// chip's clock.  Compiled into each end-to-end test together with the
// pseudo-terminal harness it writes through.
#pragma once

#include <string>

#include "avr_receiver.h"
#include "burst_trains.h"

// Runs the firmware on the train (until the last byte has left); false
// with run->error set if the simulation fails.
bool RunFirmwareOnTrain(const BurstTrain& train, FirmwareRun* run);

// The bytes the firmware sent, in order.
std::string SentBytes(const FirmwareRun& run);

// Writes the bytes at their times, the first when called.  false if a
// write fails.
bool ReplaySentBytes(const FirmwareRun& run, int portMaster);
