/*
 * Reads a whole file as raw bytes for tests, either treating an unreadable file as empty or
 * throwing.
 */
#include "tests/support/test_files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  // A file that failed to open leaves the result empty.
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ReadExistingFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}
