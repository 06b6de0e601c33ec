// Scratch files for tests.
#pragma once

#include <string>

// A fresh directory under the system's temporary directory ($TMPDIR or
// /tmp), its name starting with `prefix`; empty on failure.
std::string MakeTemporaryDirectory(const std::string& prefix = "irtick-test");

// Removes the directory and the files in it.
void RemoveTemporaryDirectory(const std::string& path);

// true when all bytes were written (the file made or truncated first).
bool WriteFile(const std::string& path, const std::string& bytes);

// The file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::string& path);
