// The status line while irtick records: when standard output goes to a
// file or pipe (irtick -a > remote.bin) and standard error is a terminal,
// one line there shows that bytes arrive, rewritten in place at most four
// times a second and erased at the end.  Standard output is untouched.
#pragma once

#include "app/run_options.h"

// Shortest time between two redraws of the line.
constexpr unsigned long long kStatusRedrawMilliseconds = 250;

// Decides whether the line is shown and, if so, shows it with nothing
// received yet.  Called once, when the port is open.
void StartRecordingStatus(const RunOptions& options);

// After each interval value has gone through the decoders: counts the code
// a decoder has just printed.
void CountStatusCodes();

// After each read with the number of bytes it gave: redraws the line if it
// changed and the last redraw is long enough ago.
void UpdateRecordingStatus(unsigned long byteCount);

// Erases the line.
void EndRecordingStatus();
