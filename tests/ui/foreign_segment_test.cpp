// The image control's 24-bit frames against an X server in another IPC namespace, as
// a program in a container sees its host's server: the server resolves the number of
// each of our shared memory segments in its own namespace and, where a segment of that
// number lives there, attaches that one. As root the server gets an IPC namespace of
// its own with six 1 MiB segments in it, and the drawing runs in a process of its own
// in a fresh IPC namespace, whose segments are numbered from 0 and so meet the
// server's: a frame larger than 1 MiB finds a smaller segment, a smaller frame a
// large enough one that holds other bytes.
#include "platform/ui/application.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "tests/gui_support/x_session.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using GuiTest::TMilliseconds;

constexpr int kServerSegments = 6;
constexpr int kServerSegmentBytes = 1 << 20;
// Larger than a server segment in 32-bit pixels, and smaller.
constexpr int kLargeWidth = 1017, kLargeHeight = 706;
constexpr int kSmallWidth = 400, kSmallHeight = 300;

// SysV shared memory segments made in the IPC namespace of process `pid` (nsenter,
// ipcmk), and removed from it again when this object goes.
class TNamespaceSegments {
public:
  TNamespaceSegments(pid_t pid, int count, int bytes) : FPid(std::to_string(pid)) {
    for (int i = 0; i < count; ++i) {
      GuiTest::TCommandResult made =
          GuiTest::RunCommand({"nsenter", "-t", FPid, "--ipc", "ipcmk", "-M", std::to_string(bytes)});
      const size_t colon = made.Output.rfind(':');  // "Shared memory id: <id>"
      if (made.ExitCode != 0 || colon == std::string::npos) return;
      FIds.push_back(std::to_string(std::stoi(made.Output.substr(colon + 1))));
    }
  }
  ~TNamespaceSegments() {
    if (FIds.empty()) return;
    std::vector<std::string> remove = {"nsenter", "-t", FPid, "--ipc", "ipcrm"};
    for (const std::string& id : FIds) {
      remove.push_back("-m");
      remove.push_back(id);
    }
    GuiTest::RunCommand(remove);
  }
  TNamespaceSegments(const TNamespaceSegments&) = delete;
  TNamespaceSegments& operator=(const TNamespaceSegments&) = delete;

  int Count() const { return static_cast<int>(FIds.size()); }

private:
  std::string FPid;
  std::vector<std::string> FIds;
};

// A colour for every pixel, none of them black (a fresh segment's bytes).
uint32_t PatternColour(int x, int y, int seed) {
  return (static_cast<uint32_t>(64 + (x * seed) % 192) << 16) | (static_cast<uint32_t>(32 + (y * 3) % 224) << 8) |
         static_cast<uint32_t>(((x ^ y) + seed * 50) & 0xFF);
}

// Draws a picture of each size in turn into an image control, each frame at once
// (pending updates drawn and the server synchronised), and checks every pixel of each
// on the screen.
void DrawAndCheckFrames(const std::vector<std::pair<int, int>>& sizes) {
  const std::string display = std::getenv("DISPLAY");
  TForm form(nullptr);
  form.SetBounds(0, 0, 1100, 800);
  auto* image = new TImage(&form);
  image->SetBounds(10, 10, 1040, 760);
  image->SetParent(&form);
  form.Show();
  ASSERT_TRUE(GuiTest::WaitUntil([&] { return gtk_widget_get_mapped(image->Widget()); }, TMilliseconds(5000),
                                 [] { Application.ProcessMessages(); }));
  int originX = 0, originY = 0;
  gdk_window_get_origin(gtk_widget_get_window(image->Widget()), &originX, &originY);
  int seed = 1;
  for (const auto& [width, height] : sizes) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    TBitmap& bitmap = image->Picture().Bitmap();
    bitmap.SetSize(width, height);
    std::vector<uint32_t> expected;
    for (int y = 0; y < height; ++y) {
      uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < width; ++x) {
        const uint32_t colour = PatternColour(x, y, seed);
        row[x * 3] = static_cast<uint8_t>(colour >> 16);
        row[x * 3 + 1] = static_cast<uint8_t>(colour >> 8);
        row[x * 3 + 2] = static_cast<uint8_t>(colour);
        expected.push_back(colour);
      }
    }
    bitmap.Changed();
    Application.ProcessMessages();
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());
    const std::vector<uint32_t> shown = GuiTest::ScreenPixels(display, originX, originY, width, height);
    ASSERT_EQ(shown.size(), expected.size());
    int wrong = 0;
    for (size_t i = 0; i < shown.size(); ++i) wrong += shown[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(wrong, 0);
    ++seed;
  }
}

// Run by ShowsEveryFrameWhenTheServerAttachesItsOwnSegments, each in a fresh IPC
// namespace against that test's server.
TEST(ForeignSegmentTest, DISABLED_LargeFrameThenSmall) {
  DrawAndCheckFrames({{kLargeWidth, kLargeHeight}, {kSmallWidth, kSmallHeight}});
}

TEST(ForeignSegmentTest, DISABLED_SmallFrameThenLarge) {
  DrawAndCheckFrames({{kSmallWidth, kSmallHeight}, {kLargeWidth, kLargeHeight}});
}

TEST(ForeignSegmentTest, ShowsEveryFrameWhenTheServerAttachesItsOwnSegments) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root: the X server and the drawing run in IPC namespaces of their own";
  if (GuiTest::RunCommand({"unshare", "-i", "true"}).ExitCode != 0) {
    GTEST_SKIP() << "IPC namespaces are unavailable here (unshare -i true failed)";
  }
  GuiTest::TXvfb server(1280, 1024, 24, {"unshare", "-i"});
  ASSERT_FALSE(server.Display().empty());
  TNamespaceSegments segments(server.Pid(), kServerSegments, kServerSegmentBytes);
  ASSERT_EQ(segments.Count(), kServerSegments);

  for (const char* helper : {"DISABLED_LargeFrameThenSmall", "DISABLED_SmallFrameThenLarge"}) {
    SCOPED_TRACE(helper);
    EXPECT_EQ(GuiTest::RunDisabledTest(std::string("ForeignSegmentTest.") + helper, server.Display(), {"unshare", "-i"}),
              0);
  }
}

}  // namespace
