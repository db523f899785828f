// Closing the real program's window, on an X server of its own per case: through the
// window manager's protocol (WM_DELETE_WINDOW) and by another client destroying the X
// window outright. Either way the program ends with status 0, and GTK reports no
// critical or warning of its own about widgets used after their destruction.
#include "tests/gui_support/x_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using GuiTest::TMilliseconds;

struct TCloseCase {
  const char* name;
  void (*close)(const std::string& display, unsigned long window);
};

void PrintTo(const TCloseCase& closeCase, std::ostream* out) { *out << closeCase.name; }

void CloseLikeAWindowManager(const std::string& display, unsigned long window) {
  GuiTest::RequestWindowClose(display, window);
}

void DestroyFromAnotherClient(const std::string& display, unsigned long window) {
  GuiTest::RunCommand({"xdotool", "windowclose", std::to_string(window)}, display);
}

class ProgramCloseTest : public testing::TestWithParam<TCloseCase> {};

TEST_P(ProgramCloseTest, EndsCleanly) {
  GuiTest::TXvfb server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  TTempDir work("qb-close");
  const std::string errors = work.File("stderr");
  GuiTest::TChildProgram program({"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", QB_PROGRAM, errors}, server.Display(),
                                 QB_PROGRAM_DIR);
  const unsigned long window = GuiTest::WaitForWindow(server.Display(), "quill box", TMilliseconds(20000));
  ASSERT_NE(window, 0u);

  GetParam().close(server.Display(), window);
  EXPECT_EQ(program.Wait(TMilliseconds(20000)), 0);
  const std::string stderrText = ReadFileBytes(errors);
  for (const char* report : {"CRITICAL", "Gtk-WARNING", "GLib-GObject-WARNING", "ERROR"}) {
    EXPECT_EQ(stderrText.find(report), std::string::npos) << stderrText;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, ProgramCloseTest,
                         testing::Values(TCloseCase{"WindowManagerClose", CloseLikeAWindowManager},
                                         TCloseCase{"DestroyedByAnotherClient", DestroyFromAnotherClient}),
                         [](const testing::TestParamInfo<TCloseCase>& param) { return std::string(param.param.name); });

}  // namespace
