/*
 * One process-wide flag, set when a recording is read to its end; nothing here ever clears it.
 */
#include "stream_end.h"

namespace {

bool recordedStreamEnded = false;

}  // namespace

void NoteRecordedStreamEnded()
{
    recordedStreamEnded = true;
}

bool HasRecordedStreamEnded()
{
    return recordedStreamEnded;
}
