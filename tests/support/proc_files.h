// What /proc tells about a process, for tests that watch a program from
// outside.  Every reader gives -1 (or 0 for a letter) when the process or
// the value is not there.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The fields of /proc/<pid>/stat after the command name, which is in
// parentheses and may hold blanks: [0] the state, [1] the parent, [2] the
// process group, [3] the session, ...
std::vector<std::string> ProcessStatFields(pid_t pid);

// The state letter of /proc/<pid>/stat ('R', 'S', 'T', ...), 0 on failure.
char ProcessState(pid_t pid);

// User plus system CPU time of a process in clock ticks, -1 on failure.
long CpuTicks(pid_t pid);

// Bytes a process has taken with read() so far (rchar of /proc/<pid>/io),
// -1 on failure.  Unlike the bytes waiting on a pseudo-terminal this shows
// that bytes were taken, not merely that they have not arrived yet: what
// is written to a master reaches the slave's queue a little later.
long long BytesReadByProcess(pid_t pid);

// The value of a "Name:  value" line of a /proc file such as
// /proc/<pid>/status ("VmHWM:") or /proc/<pid>/fdinfo/<fd> ("pos:").
long long ProcValue(const std::string& path, const std::string& name);

// The peak resident set of a process in kB (VmHWM).
long long PeakResidentKilobytes(pid_t pid);

// Where the process's descriptor of the file at `path` stands.
long long FilePosition(pid_t pid, const std::string& path);

// The descriptor this process holds open on `path` (found by the links in
// /proc/self/fd); with several, the highest: the one opened last.
int DescriptorOpenOn(const std::string& path);
