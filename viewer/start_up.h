#pragma once

#include <functional>

// The program's start-up: closed standard descriptors filled (see
// OccupyClosedStandardDescriptors), the image readers, the bundled resources, the two
// settings of the application object, its initialisation, the main window from its
// stored description, then the event loop until that window closes. `beforeRun`,
// when given, runs once the window exists, just before the event loop.
// Answers the exit status: 0 after the window closed or the user ended the program
// in an error dialog (the window is not shown when that happened while it was being
// created), 1 (with the reason on standard error) when start-up failed.
int RunViewer(const std::function<void()>& beforeRun = {});
