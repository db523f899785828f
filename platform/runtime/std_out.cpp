/*
 * Writes lines straight to descriptor 1, and fills closed descriptors 0 to 2 so that later opens
 * cannot take them.
 */
#include "platform/runtime/std_out.h"

#include "platform/runtime/exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

void WriteLn(std::string_view line) {
  std::string text;
  text.reserve(line.size() + 1);
  text.append(line);
  text.push_back('\n');

  const char* data = text.data();
  size_t left = text.size();
  // write may take only part of the text, as on a pipe, so the loop goes on after the bytes
  // already taken; EINTR repeats the call.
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

void OccupyClosedStandardDescriptors() {
  for (int standard = STDIN_FILENO; standard <= STDERR_FILENO; ++standard) {
    if (::fcntl(standard, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free number is `standard` itself, as every lower one is open by now.
    const int placeholder = ::open("/dev/null", O_RDONLY);
    // A placeholder that landed on `standard` already fills it and stays open.
    if (placeholder < 0 || placeholder == standard) continue;
    ::dup2(placeholder, standard);
    ::close(placeholder);
  }
}
