#pragma once

#include <string>

// The whole content of the file at `path`, byte for byte; empty when it cannot be
// read (as for a file that a child program has not written yet).
std::string ReadFileBytes(const std::string& path);

// The same for a file that must be there: throws std::runtime_error naming `path`
// when it cannot be read.
std::string ReadExistingFile(const std::string& path);
