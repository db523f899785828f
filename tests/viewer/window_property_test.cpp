// The handheld window property, seen from outside: the real program on an X server of
// its own per test, activated by moving the pointer onto its window (without a window
// manager, focus follows the pointer), the property read back with xprop.
#include "tests/gui_support/x_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using GuiTest::TMilliseconds;

constexpr char kAtom[] = "_HILDON_PORTRAIT_MODE_SUPPORT";
constexpr char kSetValue[] = "_HILDON_PORTRAIT_MODE_SUPPORT(CARDINAL) = 1";

class WindowPropertyTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(FServer.Display().empty()) << "Xvfb did not start";
    FDisplay = FServer.Display();
  }

  // Starts the program; answers its window once it shows.
  unsigned long StartProgram() {
    FProgram = std::make_unique<GuiTest::TChildProgram>(std::vector<std::string>{QB_PROGRAM}, FDisplay,
                                                        QB_PROGRAM_DIR);
    unsigned long window = GuiTest::WaitForWindow(FDisplay, "quill box", TMilliseconds(20000));
    EXPECT_NE(window, 0u);
    return window;
  }

  // Moves the pointer off the window and onto it again: one deactivation and one
  // activation. The window stands at 341, 346 and is 1017 x 869.
  void Reactivate() {
    GuiTest::MovePointer(FDisplay, 5, 5);
    Pause();
    GuiTest::MovePointer(FDisplay, 800, 700);
    Pause();
  }

  static void Pause() { GuiTest::WaitUntil([] { return false; }, TMilliseconds(250)); }

  bool Listed(unsigned long window) {
    std::vector<std::string> names = GuiTest::PropertyNames(FDisplay, window);
    return std::find(names.begin(), names.end(), kAtom) != names.end();
  }

  GuiTest::TXvfb FServer;
  std::string FDisplay;
  std::unique_ptr<GuiTest::TChildProgram> FProgram;
};

TEST_F(WindowPropertyTest, ServerThatNeverKnewTheAtomNeverGetsIt) {
  ASSERT_FALSE(GuiTest::AtomExists(FDisplay, kAtom));
  unsigned long window = StartProgram();
  for (int i = 0; i < 3; ++i) Reactivate();
  EXPECT_FALSE(Listed(window));
  EXPECT_FALSE(GuiTest::AtomExists(FDisplay, kAtom));
}

TEST_F(WindowPropertyTest, FirstActivationSetsItWhenAnotherClientInternedIt) {
  GuiTest::InternAtom(FDisplay, kAtom);
  ASSERT_TRUE(GuiTest::AtomExists(FDisplay, kAtom));
  GuiTest::MovePointer(FDisplay, 800, 700);
  unsigned long window = StartProgram();
  Reactivate();
  EXPECT_TRUE(GuiTest::WaitUntil([&] { return Listed(window); }, TMilliseconds(5000)));
  EXPECT_EQ(GuiTest::ReadProperty(FDisplay, window, kAtom), kSetValue);
}

TEST_F(WindowPropertyTest, LaterActivationsDoNotSetItAgain) {
  GuiTest::InternAtom(FDisplay, kAtom);
  unsigned long window = StartProgram();
  Reactivate();
  ASSERT_TRUE(GuiTest::WaitUntil([&] { return Listed(window); }, TMilliseconds(5000)));
  GuiTest::RemoveProperty(FDisplay, window, kAtom);
  ASSERT_FALSE(Listed(window));
  for (int i = 0; i < 3; ++i) Reactivate();
  EXPECT_FALSE(Listed(window));
}

}  // namespace
