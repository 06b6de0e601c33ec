// irtick-analyze -p PORT --learn FILE: learning the buttons of a remote
// into a remote file.
#pragma once

#include "analyze_options.h"

// Asks for a button name on standard input (with a prompt on a terminal),
// waits on the port until that button has been seen twice the same (two
// frames, or a frame and its repeats), says what it got and adds it to
// the file, which is rewritten in one step after every button, so that
// Ctrl+C or an unplugged adapter loses nothing learned.  An empty name (or
// the end of standard input) ends, and so does Ctrl+C, with the receiver
// powered down.  The file's existing text is kept byte
// for byte; a button whose code is in the file already is pointed out.
// Exit status: 0 after a run, 1 when the file cannot be written, 2 when
// the file is no remote file or the port cannot be opened.
int RunLearning(const AnalyzeOptions& options);
