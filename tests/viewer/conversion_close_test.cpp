// Closing the main window while a strip is being converted, as a window manager's
// close button does (WM_DELETE_WINDOW), ends the program cleanly. The program runs
// on an X server of its own.

#include "tests/gui_support/x_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

// After gtest: Xlib defines None as a macro.
#include <X11/Xlib.h>
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// A PNG strip tall enough that its conversion lasts a few seconds.
void WriteTallStrip(const std::string& path, int width, int height) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, width, height);
  ASSERT_NE(pixbuf, nullptr);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      guchar* p = pixels + y * stride + x * 3;
      p[0] = static_cast<guchar>(x);
      p[1] = static_cast<guchar>(y);
      p[2] = static_cast<guchar>((x + y) / 4);
    }
  }
  GError* error = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  ASSERT_TRUE(saved) << (error != nullptr ? error->message : "");
  if (error != nullptr) g_error_free(error);
}

// The driver program with standard output and standard error in files; killed by
// its process id if still running when this goes.
class TDriver {
public:
  TDriver(const std::vector<std::string>& arguments, const std::string& display, const std::string& out,
          const std::string& err) {
    FPid = fork();
    if (FPid == 0) {
      const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(outFd, STDOUT_FILENO);
      dup2(errFd, STDERR_FILENO);
      setenv("DISPLAY", display.c_str(), 1);
      std::vector<char*> argv;
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~TDriver() {
    if (FPid > 0 && !FEnded) {
      kill(FPid, SIGKILL);
      waitpid(FPid, nullptr, 0);
    }
  }
  // The exit status, or -1 when it did not end normally within `timeout`.
  int Wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(FPid, &status, WNOHANG) == FPid) {
        FEnded = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    return -1;
  }

private:
  pid_t FPid = -1;
  bool FEnded = false;
};

TEST(ConversionClose, ClosingTheWindowMidConversionEndsTheProgramCleanly) {
  GuiTest::TXvfb xvfb;
  ASSERT_FALSE(xvfb.Display().empty());
  TTempDir folder("qb-close");
  const std::string strip = folder.File("tall.png");
  WriteTallStrip(strip, 300, 12000);
  const std::string out = folder.File("out.txt");
  const std::string err = folder.File("err.txt");

  TDriver driver({QB_CLOSE_DRIVER, strip, "image/png", QB_INSECT_PICTURE}, xvfb.Display(), out, err);
  const unsigned long window = GuiTest::WaitForWindow(xvfb.Display(), "quill box", 20s);
  ASSERT_NE(window, 0u) << ReadFileBytes(err);
  // Well into the conversion: a number of rows done.
  ASSERT_TRUE(GuiTest::WaitUntil(
      [&] {
        const std::string text = ReadFileBytes(out);
        return text.find("insect x=") != std::string::npos && text.size() > 2000;
      },
      20s))
      << ReadFileBytes(err);

  GuiTest::RequestWindowClose(xvfb.Display(), window);
  EXPECT_EQ(driver.Wait(20s), 0) << ReadFileBytes(err);
  const std::string output = ReadFileBytes(out);
  const std::string errors = ReadFileBytes(err);
  EXPECT_NE(output.find("starting bitmap calculation loop"), std::string::npos);
  EXPECT_EQ(output.find("bitmap calculation loop ended"), std::string::npos);
  EXPECT_EQ(errors.find("CRITICAL"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("WARNING"), std::string::npos) << errors;
  EXPECT_EQ(errors.find("ERROR"), std::string::npos) << errors;
}

}  // namespace
