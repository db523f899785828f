// The main of the viewer's window tests: the real TForm1 under the X server that
// DISPLAY names (scripts/test starts one), set up as the program sets itself up.
#include "platform/ui/application.h"
#include "viewer/viewer_resources.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fprintf(stderr, "These tests need an X display: set DISPLAY (scripts/test starts an Xvfb).\n");
    return 1;
  }
  RegisterViewerResources();
  Application.SetRequireDerivedFormResource(true);
  Application.SetScaled(true);
  Application.Initialize();
  return RUN_ALL_TESTS();
}
