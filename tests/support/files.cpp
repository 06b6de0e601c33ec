/*
 * Scratch files for tests: a unique directory under $TMPDIR or /tmp made by mkdtemp, removal of
 * that directory and the files directly in it, and whole-file binary writes and reads.
 */
#include "files.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

std::string MakeTemporaryDirectory(const std::string& prefix)
{
    const char* base = getenv("TMPDIR");
    // An empty TMPDIR is treated like an unset one.
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" +
                          prefix + "-XXXXXX";
    // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the new directory's name.
    if (mkdtemp(&pattern[0]) == nullptr) return std::string();
    return pattern;
}

void RemoveTemporaryDirectory(const std::string& path)
{
    if (path.empty()) return;
    DIR* directory = opendir(path.c_str());
    if (directory != nullptr) {
        while (dirent* entry = readdir(directory)) {
            const std::string name = entry->d_name;
            if (name == "." || name == "..") continue;
            // unlink removes only non-directories; a subdirectory stays and makes the rmdir below
            // fail.
            unlink((path + "/" + name).c_str());
        }
        closedir(directory);
    }
    rmdir(path.c_str());
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream's state reports either a failed open or a failed write.
    return static_cast<bool>(file);
}

std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}
