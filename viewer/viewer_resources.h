#pragma once

// Makes the viewer's bundled resources (the main window's form description "TFORM1"
// and the icon "MAINICON") known to the program. Call once before the application
// is initialised; later calls do nothing.
void RegisterViewerResources();
