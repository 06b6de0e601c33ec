// The status line while irtick records: when standard output goes to a
// file or pipe (irtick -a > remote.bin) and standard error is a terminal,
// one line there shows that bytes arrive, rewritten in place at most four
// times a second and erased at the end.  Standard output is untouched.
//
// It shows after the recording's first two seconds: a short run, such as a
// script's, leaves the terminal as it was.
#pragma once

#include "app/run_options.h"

// Shortest time between two redraws of the line.
constexpr unsigned long long kStatusRedrawMilliseconds = 250;
// Time from the start of the recording to the line's first showing.
constexpr unsigned long long kStatusFirstDrawMilliseconds = 2000;

// Decides whether the line is to be shown and starts its clock.  Called
// once, when the port is open.
void StartRecordingStatus(const RunOptions& options);

// After each interval value has gone through the decoders: counts the code
// a decoder has just printed.
void CountStatusCodes();

// After each read with the number of bytes it gave: redraws the line if it
// changed and the last redraw is long enough ago.
void UpdateRecordingStatus(unsigned long byteCount);

// Erases the line.
void EndRecordingStatus();
