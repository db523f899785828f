#include "platform/runtime/std_out.h"

#include "platform/runtime/exception.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

void WriteLn(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');

  const char* data = text.data();
  size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw EInOutError(std::string("Could not write to standard output: ") + std::strerror(errno));
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
}
