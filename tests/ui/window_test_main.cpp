// The main of the ui layer's window tests: under the X server that DISPLAY names, with
// this test program's own resources (bundled into it) in place of a program's.
#include "platform/ui/application.h"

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
  Application.SetRequireDerivedFormResource(true);
  Application.Initialize();
  return RUN_ALL_TESTS();
}
