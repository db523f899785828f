#pragma once

#include <string_view>

// Writes `line` and a line feed to standard output at once, unbuffered, so that the
// lines of the program keep their order with whatever else writes to the same
// descriptor. Raises EInOutError naming the system's reason when the write fails
// (standard output closed, a full device, a closed pipe once SIGPIPE is ignored).
void WriteLn(std::string_view line);

// Gives each of the descriptors 0, 1 and 2 that is closed a descriptor of its own on
// which every write fails as on a closed one (EBADF): /dev/null opened for reading
// only. Without it the next file, socket or display connection the program opens
// would take the lowest free number, and lines meant for standard output would go
// into it. Call it first thing in main, before anything opens a descriptor. Never
// raises; a descriptor that cannot be filled stays closed.
void OccupyClosedStandardDescriptors();
