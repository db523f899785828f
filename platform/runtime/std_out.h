#pragma once

#include <string_view>

// Writes `line` and a line feed to standard output at once, unbuffered, so that the
// lines of the program keep their order with whatever else writes to the same
// descriptor. Raises EInOutError naming the system's reason when the write fails
// (standard output closed, a full device, a closed pipe once SIGPIPE is ignored).
void WriteLn(std::string_view line);
