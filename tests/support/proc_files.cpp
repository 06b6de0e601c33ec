/*
 * Reads per-process figures from the Linux /proc text files, for tests that watch another process
 * from outside. ProcessStatFields splits /proc/<pid>/stat after the command name, and ProcessState
 * and CpuTicks index into that list. ProcValue scans any "Name: value" file line by line;
 * PeakResidentKilobytes and FilePosition build on it, and FilePosition first finds the descriptor
 * by comparing the targets of the /proc/<pid>/fd links.
 */
#include "proc_files.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Positions in ProcessStatFields, counted from the state (field 3 of the
// file).
constexpr size_t kStateField = 0;
// utime and stime are fields 14 and 15 of the file, so 14 - 3 = 11 and 15 - 3 = 12 here.
constexpr size_t kUserTimeField = 11;
constexpr size_t kSystemTimeField = 12;

// The highest descriptor DescriptorOpenOn looks at.
constexpr int kDescriptorsLookedAt = 1024;

std::string ProcPath(pid_t pid, const std::string& entry)
{
    return "/proc/" + std::to_string(pid) + "/" + entry;
}

}  // namespace

std::vector<std::string> ProcessStatFields(pid_t pid)
{
    std::ifstream file(ProcPath(pid, "stat"));
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The last ')' is used so that a name holding ')' cannot end it early: in "12 (a) b) S 1" the
    // rest is " S 1", giving [0] = "S".
    const size_t close = text.rfind(')');
    std::vector<std::string> fields;
    // A vanished process leaves the file unopened and the text empty, so this gives an empty list.
    if (close == std::string::npos) return fields;
    std::stringstream rest(text.substr(close + 1));
    std::string field;
    while (rest >> field) fields.push_back(field);
    return fields;
}

char ProcessState(pid_t pid)
{
    const std::vector<std::string> fields = ProcessStatFields(pid);
    if (fields.size() <= kStateField || fields[kStateField].empty()) return 0;
    return fields[kStateField][0];
}

long CpuTicks(pid_t pid)
{
    const std::vector<std::string> fields = ProcessStatFields(pid);
    // Index 12 needs at least 13 fields.
    if (fields.size() <= kSystemTimeField) return -1;
    return std::stol(fields[kUserTimeField]) + std::stol(fields[kSystemTimeField]);
}

long long BytesReadByProcess(pid_t pid)
{
    std::ifstream file(ProcPath(pid, "io"));
    std::string name;
    long long value = 0;
    // The io lines are read as "name: value" token pairs; the first pair that fails to parse ends
    // the loop with -1.
    while (file >> name >> value) {
        if (name == "rchar:") return value;
    }
    return -1;
}

long long ProcValue(const std::string& path, const std::string& name)
{
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        // Matches the name only at the start of a line, colon included; stoll skips the blanks
        // after it and stops at any unit, so "VmHWM:\t 1234 kB" gives 1234.
        if (line.compare(0, name.size(), name) == 0) return std::stoll(line.substr(name.size()));
    }
    return -1;
}

long long PeakResidentKilobytes(pid_t pid)
{
    return ProcValue(ProcPath(pid, "status"), "VmHWM:");
}

long long FilePosition(pid_t pid, const std::string& path)
{
    const std::string fdDirectory = ProcPath(pid, "fd");
    DIR* directory = opendir(fdDirectory.c_str());
    if (directory == nullptr) return -1;
    long long position = -1;
    while (const dirent* entry = readdir(directory)) {
        char target[PATH_MAX];
        const std::string link = fdDirectory + "/" + entry->d_name;
        // readlink adds no terminator, so only the returned length is used.
        const ssize_t length = readlink(link.c_str(), target, sizeof target - 1);
        if (length <= 0 || std::string(target, static_cast<size_t>(length)) != path) continue;
        // The first matching descriptor wins; its fdinfo entry has the same name.
        position = ProcValue(ProcPath(pid, std::string("fdinfo/") + entry->d_name), "pos:");
        break;
    }
    closedir(directory);
    return position;
}

int DescriptorOpenOn(const std::string& path)
{
    char resolved[PATH_MAX];
    // Comparing needs the absolute, link-free form, because the fd links are compared with it as
    // text.
    if (realpath(path.c_str(), resolved) == nullptr) return -1;
    int found = -1;
    // The loop does not stop at a match, so a later, higher descriptor overwrites an earlier one;
    // unused numbers fail readlink and are skipped.
    for (int fd = 0; fd < kDescriptorsLookedAt; ++fd) {
        char link[PATH_MAX];
        const std::string entry = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t length = readlink(entry.c_str(), link, sizeof link - 1);
        if (length > 0 && std::string(link, static_cast<size_t>(length)) == resolved) {
            found = fd;
        }
    }
    return found;
}
