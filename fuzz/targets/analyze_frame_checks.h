// Whether a frame that irtick-analyze's engine reported fits its protocol,
// by a table of nominal intervals worked out here from the published
// timings (PROTOCOLS.md), each interval within +-25 %: the leader, the bit
// intervals (whose reading must give the frame's data), the repeats and the
// span they make; the address, command and toggle follow from the data.
// A failed check ends the program (FuzzCheck).
//
// `afterSilence` marks the stream indexes of the bytes that ended a
// silence (fed with silence marks): the engine passes such a byte over as
// a pause, so a repeat that joins its frame across a silence lies one byte
// further on where the frame or repeat before it had its own pause value
// before the silence.  Empty: no silence was marked.
#pragma once

#include <cstdint>
#include <vector>

#include "analyze/analyze_engine.h"

void CheckDecodedFrame(const std::vector<uint8_t>& stream, const std::vector<bool>& afterSilence,
                       const DecodedFrame& frame);
