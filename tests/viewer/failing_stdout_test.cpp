// The real program with a standard output on which every write fails, on an X server
// of its own per case: a full device, a pipe whose reader is gone, a full pipe that
// nobody drains, and a closed descriptor. The layout trace and the resize line fail
// at their first write, each failure is shown in the default error dialog, and the
// user drives the dialogs with real input. Going on leaves a window that answers
// input and resizes; ending the program from the first dialog ends it at once; every
// way out is a normal exit with status 0 and no report from GTK or the sanitizers.
#include "tests/gui_support/x_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GuiTest::TMilliseconds;

constexpr char kDialogName[] = "quill-box";
constexpr char kWindowName[] = "quill box";

// The descriptor the program gets as its standard output, and whatever keeps it
// failing for as long as the case runs.
class TFailingOutput {
public:
  virtual ~TFailingOutput() {
    if (FFd >= 0) close(FFd);
  }
  // -1: the program's standard output is closed.
  int Fd() const { return FFd; }

protected:
  int FFd = -1;
};

class TFullDevice : public TFailingOutput {
public:
  TFullDevice() { FFd = open("/dev/full", O_WRONLY | O_CLOEXEC); }
};

// A pipe whose read end is closed before the program starts: writes fail with EPIPE.
class TPipeWithoutReader : public TFailingOutput {
public:
  TPipeWithoutReader() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) return;
    close(ends[0]);
    FFd = ends[1];
  }
};

// A pipe filled to the brim whose reader stays open and never reads, in
// non-blocking mode: writes fail with EAGAIN.
class TFullPipe : public TFailingOutput {
public:
  TFullPipe() {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    FReader = ends[0];
    FFd = ends[1];
    const std::string block(4096, 'x');
    while (write(FFd, block.data(), block.size()) > 0) {
    }
  }
  ~TFullPipe() override { close(FReader); }

private:
  int FReader = -1;
};

class TClosedOutput : public TFailingOutput {};

struct TOutputCase {
  const char* Name;
  std::unique_ptr<TFailingOutput> (*Make)();
};

void PrintTo(const TOutputCase& outputCase, std::ostream* out) { *out << outputCase.Name; }

template <class T>
std::unique_ptr<TFailingOutput> Make() {
  return std::make_unique<T>();
}

class FailingStdoutTest : public testing::TestWithParam<TOutputCase> {
protected:
  void SetUp() override {
    ASSERT_FALSE(FServer.Display().empty()) << "Xvfb did not start";
    FDisplay = FServer.Display();
    FOutput = GetParam().Make();
    const bool closed = dynamic_cast<TClosedOutput*>(FOutput.get()) != nullptr;
    ASSERT_TRUE(closed || FOutput->Fd() >= 0);
    // The shell only sends standard error to a file (and closes standard output).
    const std::string script = closed ? "exec \"$0\" 2>\"$1\" >&-" : "exec \"$0\" 2>\"$1\"";
    const std::vector<std::string> arguments = {"/bin/sh", "-c", script, QB_PROGRAM, Errors()};
    FProgram = closed ? std::make_unique<GuiTest::TChildProgram>(arguments, FDisplay, QB_PROGRAM_DIR)
                      : std::make_unique<GuiTest::TChildProgram>(arguments, FDisplay, QB_PROGRAM_DIR, FOutput->Fd());
  }

  std::string Errors() const { return FWork.File("stderr"); }

  // Whether the error dialog `dialog` is still on the screen.
  bool DialogShown(unsigned long dialog) {
    const GuiTest::TCommandResult found =
        GuiTest::RunCommand({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + kDialogName + "$"},
                            FDisplay);
    std::istringstream ids(found.Output);
    unsigned long id = 0;
    while (ids >> id) {
      if (id == dialog) return true;
    }
    return false;
  }

  // Answers the error dialog that shows within `timeout` by pressing `keys` over it,
  // as a user does (without a window manager the keyboard follows the pointer).
  // Answers false when none showed or it stayed.
  bool AnswerDialog(const std::string& keys, TMilliseconds timeout = TMilliseconds(20000)) {
    const unsigned long dialog = GuiTest::WaitForWindow(FDisplay, kDialogName, timeout);
    if (dialog == 0) return false;
    const GuiTest::TWindowGeometry place = GuiTest::WindowGeometry(FDisplay, dialog);
    GuiTest::MovePointer(FDisplay, place.X + place.Width / 2, place.Y + place.Height / 2);
    Pause(300);
    GuiTest::PressKeys(FDisplay, keys);
    return GuiTest::WaitUntil([&] { return !DialogShown(dialog); }, TMilliseconds(10000));
  }

  static void Pause(int milliseconds) { GuiTest::WaitUntil([] { return false; }, TMilliseconds(milliseconds)); }

  void ExpectCleanStandardError() {
    const std::string text = ReadFileBytes(Errors());
    for (const char* report : {"CRITICAL", "WARNING", "ERROR", "Sanitizer", "runtime error"}) {
      EXPECT_EQ(text.find(report), std::string::npos) << text;
    }
  }

  GuiTest::TXvfb FServer;
  std::string FDisplay;
  TTempDir FWork{"qb-stdout"};
  std::unique_ptr<TFailingOutput> FOutput;
  std::unique_ptr<GuiTest::TChildProgram> FProgram;
};

TEST_P(FailingStdoutTest, EachFailedLineIsReportedAndTheWindowWorksOn) {
  // The window's creation fails at the layout trace's first line, its first size at
  // the resize line's; the window shows once both are answered.
  ASSERT_TRUE(AnswerDialog("Return"));
  ASSERT_TRUE(AnswerDialog("Return"));
  const unsigned long window = GuiTest::WaitForWindow(FDisplay, kWindowName, TMilliseconds(20000));
  ASSERT_NE(window, 0u);
  Pause(500);
  EXPECT_EQ(GuiTest::WaitForWindow(FDisplay, kDialogName, TMilliseconds(0)), 0u);

  // No layout was ever completed: the list stands where the description puts it,
  // at 16, 296 and 260 x 36. A click there opens its drop-down.
  GuiTest::TWindowGeometry place = GuiTest::WindowGeometry(FDisplay, window);
  GuiTest::ClickAt(FDisplay, place.X + 16 + 130, place.Y + 296 + 18);
  EXPECT_TRUE(GuiTest::WaitUntil([&] { return GuiTest::PopupShown(FDisplay); }, TMilliseconds(10000)));
  Pause(600);
  GuiTest::PressKeys(FDisplay, "Escape");
  EXPECT_TRUE(GuiTest::WaitUntil([&] { return !GuiTest::PopupShown(FDisplay); }, TMilliseconds(10000)));

  // A resize is taken and its resize line fails in turn.
  GuiTest::ResizeWindow(FDisplay, window, 700, 600);
  EXPECT_TRUE(AnswerDialog("Return"));
  EXPECT_TRUE(GuiTest::WaitUntil(
      [&] {
        place = GuiTest::WindowGeometry(FDisplay, window);
        return place.Width == 700 && place.Height == 600;
      },
      TMilliseconds(10000)));

  GuiTest::RequestWindowClose(FDisplay, window);
  EXPECT_EQ(FProgram->Wait(TMilliseconds(20000)), 0);
  ExpectCleanStandardError();
}

TEST_P(FailingStdoutTest, EndingTheProgramFromTheFirstDialogEndsItAtOnce) {
  ASSERT_TRUE(AnswerDialog("alt+q"));
  EXPECT_EQ(FProgram->Wait(TMilliseconds(20000)), 0);
  ExpectCleanStandardError();
}

INSTANTIATE_TEST_SUITE_P(Outputs, FailingStdoutTest,
                         testing::Values(TOutputCase{"FullDevice", Make<TFullDevice>},
                                         TOutputCase{"PipeWithoutReader", Make<TPipeWithoutReader>},
                                         TOutputCase{"FullPipe", Make<TFullPipe>},
                                         TOutputCase{"Closed", Make<TClosedOutput>}),
                         [](const testing::TestParamInfo<TOutputCase>& param) { return std::string(param.param.Name); });

}  // namespace
