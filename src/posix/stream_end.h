// The end of a recorded stream, passed from the serial reads to the
// console.  A run whose port is a recording (a regular file, or a FIFO
// whose writers have all gone) and that has no keyboard could never end:
// no key can come.  ReadFile notes the end; the key test asks for it.
#pragma once

// Called by ReadFile once a recording has been read to its end.
void NoteRecordedStreamEnded();

// True once any recording has been read to its end.
bool HasRecordedStreamEnded();
