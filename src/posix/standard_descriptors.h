// Standard input, output and error taken before a program opens anything.
#pragma once

// A program started with one of descriptors 0-2 closed (prog <&- >&-)
// would hand that number to the next file it opens: a port or a capture
// would become standard output, and what the program prints would go into
// it.  Each closed one gets /dev/null (read-only for 0, write-only for 1
// and 2).  Call first thing, before any open.
void TakeStandardDescriptors();
