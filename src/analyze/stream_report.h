// Turning the settled parse into events: a frame is reported once the step
// after it is settled and is no repeat of it; a run of unclaimed bytes once
// a frame follows it, or a piece of it once the piece is full.
#pragma once

#include <cstdint>
#include <vector>

#include "stream_analyzer.h"

void ReportUnknownByte(StreamAnalyzer* analyzer, int64_t position, uint8_t byte,
                       std::vector<StreamEvent>* events);
void ReportFrame(StreamAnalyzer* analyzer, const DecodedFrame& frame, std::vector<StreamEvent>* events);
// A repeat of the open frame, ending at `end` (its pause excluded).
void ReportRepeat(StreamAnalyzer* analyzer, int64_t end, double errorPercent);
// Reports the open frame: no more repeats can join it.
void CloseOpenFrame(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events);
// Reports what is still open.
void FlushReports(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events);
// Live: the line went silent (after FlushReports): the message that the
// silence ends is reported.  FinishReports: the stream has ended.
void ReportSilence(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events);
void FinishReports(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events);
// At a silence: reports the open run of unclaimed bytes, and the open frame
// as pending (if it has not been shown with its present repeats).
void ShowPendingReports(StreamAnalyzer* analyzer, std::vector<StreamEvent>* events);
