#pragma once

#include <functional>

// The program's start-up: the image readers, the bundled resources, the two
// settings of the application object, its initialisation, the main window from its
// stored description, then the event loop until that window closes. `beforeRun`,
// when given, runs once the window exists, just before the event loop.
// Answers the exit status: 0 after the window closed, 1 (with the reason on standard
// error) when start-up failed.
int RunViewer(const std::function<void()>& beforeRun = {});
