// The built program as a user runs it, against a fake comic site on 127.0.0.1 that
// answers under the site's real host names. The program gets no option for this:
// it runs in a private mount namespace in which a hosts file mapping those names to
// 127.0.0.1, a resolver file pointing at 127.0.0.1 and a CA bundle holding the fake
// site's CA are bound over the system's own, before it starts. It is driven with
// real X input on the display that DISPLAY names, and what it shows, prints, asks
// for and saves is checked. Needs root (mount namespaces, port 443).

#include "tests/e2e/fake_site_map.h"
#include "tests/gui_support/x_session.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "viewer/layout_rules.h"
#include "viewer/view_math.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using GuiTest::TMilliseconds;

// Each display step covers the page fetches, the image fetch and the whole conversion, hence the
// long wait.
constexpr TMilliseconds kStepTimeout{60000};
// The program prints this line when a conversion ends, so counting these lines counts finished
// displays.
constexpr char kLoopEnded[] = "bitmap calculation loop ended";

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A final line without a newline is still kept, and a trailing newline adds no empty element; any
// '\r' stays part of its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Rereads the whole file on each call, so repeated polling sees program output as it grows; only
// whole lines equal to `wanted` count.
size_t CountLines(const std::string& path, const std::string& wanted) {
  const std::vector<std::string> lines = Lines(ReadFileBytes(path));
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), wanted));
}

// One request as the fake site logged it.
struct TSeenRequest {
  // The TLS server name the fake site saw, or "-" when the client sent none.
  std::string ServerName;
  std::string RequestLine;
  std::vector<std::string> HeaderLines;
};

// Parses the fake site's log, records of the form "request <name> <count>\n" followed by exactly
// count raw bytes. It stops at the first incomplete record, so a log read while a record is still
// being written yields only the complete ones, and the rest turn up on a later read.
std::vector<TSeenRequest> ReadRequestLog(const std::string& path) {
  const std::string log = ReadFileBytes(path);
  std::vector<TSeenRequest> requests;
  size_t at = 0;
  while (at < log.size()) {
    const size_t lineEnd = log.find('\n', at);
    if (lineEnd == std::string::npos) break;
    std::istringstream head(log.substr(at, lineEnd - at));
    std::string word, serverName;
    size_t length = 0;
    head >> word >> serverName >> length;
    // Stops when the header word is wrong or the record's bytes are not all in the file yet.
    if (word != "request" || lineEnd + 1 + length > log.size()) break;
    const std::string raw = log.substr(lineEnd + 1, length);
    at = lineEnd + 1 + length;

    TSeenRequest request;
    request.ServerName = serverName;
    size_t lineStart = 0;
    // Walks CRLF-ended lines and stops at the empty line that ends the headers. For example, "GET
    // /x HTTP/1.1\r\nHost: h\r\nConnection: close\r\n\r\n" gives the request line and two header
    // lines.
    for (size_t end; (end = raw.find("\r\n", lineStart)) != std::string::npos && end > lineStart;
         lineStart = end + 2) {
      const std::string line = raw.substr(lineStart, end - lineStart);
      if (request.RequestLine.empty()) {
        request.RequestLine = line;
      } else {
        request.HeaderLines.push_back(line);
      }
    }
    requests.push_back(request);
  }
  return requests;
}

// A picture to compare the screen with: the served image decoded independently.
struct TReference {
  int Width = 0;
  int Height = 0;
  std::vector<uint32_t> Rgb;  // 0xRRGGBB, row by row
  std::vector<bool> Opaque;   // false where the pixel is fully transparent
};

// Decodes the served file with gdk-pixbuf, apart from the program. On failure it records a
// non-fatal failure and returns a 0 by 0 reference, which CompareArea then reports as "only 0
// samples".
TReference LoadReference(const std::string& path) {
  TReference reference;
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  if (pixbuf == nullptr) {
    ADD_FAILURE() << "cannot decode " << path << ": " << (error ? error->message : "?");
    if (error) g_error_free(error);
    return reference;
  }
  reference.Width = gdk_pixbuf_get_width(pixbuf);
  reference.Height = gdk_pixbuf_get_height(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < reference.Height; ++y) {
    for (int x = 0; x < reference.Width; ++x) {
      // Each row spans `stride` bytes and each pixel `channels` bytes (3, or 4 with alpha); the
      // first three bytes are red, green and blue.
      const guchar* p = pixels + y * stride + x * channels;
      reference.Rgb.push_back((uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]);
      // Without an alpha channel every pixel counts as opaque; with one, only alpha 0 counts as
      // transparent.
      reference.Opaque.push_back(!alpha || p[3] != 0);
    }
  }
  g_object_unref(pixbuf);
  return reference;
}

// True when each 8-bit channel differs by at most `tolerance`. For example, 0x102030 and 0x283040
// differ by 24, 16 and 16, so they are near at 40.
bool Near(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16}) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

// The screen through an X connection of the test's own.
class TScreen {
public:
  // Opens a separate connection to the display; Open tells whether it worked. The class cannot be
  // copied because it owns that connection and closes it on destruction.
  explicit TScreen(const std::string& display) : FDisplay(XOpenDisplay(display.c_str())) {}
  ~TScreen() {
    if (FDisplay) XCloseDisplay(FDisplay);
  }
  TScreen(const TScreen&) = delete;
  TScreen& operator=(const TScreen&) = delete;

  bool Open() const { return FDisplay != nullptr; }

  // The pixels of a screen rectangle as 0xRRGGBB, row by row.
  std::vector<uint32_t> Capture(int x, int y, int width, int height) const {
    std::vector<uint32_t> pixels;
    // Reads the root window, which is what is on the screen at those coordinates, so the captured
    // picture is the window as actually drawn. On failure the result is empty, which CompareArea
    // reports as "no capture".
    XImage* image = XGetImage(FDisplay, DefaultRootWindow(FDisplay), x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image == nullptr) return pixels;
    pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int row = 0; row < height; ++row) {
      for (int column = 0; column < width; ++column) {
        // The mask keeps only the low 24 bits, read as 0xRRGGBB.
        pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row)) & 0xFFFFFF);
      }
    }
    XDestroyImage(image);
    return pixels;
  }


private:
  Display* FDisplay;
};

// Where a strip should stand in the image area: its top-left corner and its drawn
// size; the rest of a zoomed view is black.
struct TPlacement {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;
  bool BlackAround = false;
};

// Compares the image area (areaWidth x areaHeight pixels, row by row) with the
// reference drawn at `placement`: samples at the centres of source pixels must match,
// and with BlackAround, points outside the strip must be black. Answers what failed,
// empty when the picture is right.
std::string CompareArea(const std::vector<uint32_t>& area, int areaWidth, int areaHeight, const TReference& reference,
                        const TPlacement& placement) {
  // An empty or short capture fails here, before any sampling.
  if (area.size() != static_cast<size_t>(areaWidth) * static_cast<size_t>(areaHeight)) return "no capture";
  int tried = 0, matched = 0;
  // Samples at most about 41 positions per axis. For example, a 900-wide reference gives stepX 22
  // and the columns 0, 22, …, 880.
  const int stepX = std::max(1, reference.Width / 40);
  const int stepY = std::max(1, reference.Height / 40);
  for (int sy = 0; sy < reference.Height; sy += stepY) {
    for (int sx = 0; sx < reference.Width; sx += stepX) {
      const size_t source = static_cast<size_t>(sy) * static_cast<size_t>(reference.Width) + static_cast<size_t>(sx);
      // Transparent source pixels are skipped, since the background shows through there.
      if (!reference.Opaque[source]) continue;
      // Maps the centre of the source pixel to the drawn size. For example, sx 10 in a 100-wide
      // reference drawn 200 wide at X 5 gives 5 + 10.5·2 = 26.
      const int x = placement.X + static_cast<int>((sx + 0.5) * placement.Width / reference.Width);
      const int y = placement.Y + static_cast<int>((sy + 0.5) * placement.Height / reference.Height);
      // Parts of a zoomed or moved strip that fall beyond the area are not counted.
      if (x < 0 || y < 0 || x >= areaWidth || y >= areaHeight) continue;
      ++tried;
      if (Near(area[static_cast<size_t>(y) * static_cast<size_t>(areaWidth) + static_cast<size_t>(x)],
               reference.Rgb[source], 40)) {
        ++matched;
      }
    }
  }
  // With fewer than 50 usable samples, too little of the strip is on screen to judge.
  if (tried < 50) return "only " + std::to_string(tried) + " samples in the area";
  // At least 95% must match, in integers: 100 samples tried need 95 matched.
  if (matched * 100 < tried * 95) {
    return std::to_string(matched) + " of " + std::to_string(tried) + " samples match the strip";
  }
  if (placement.BlackAround) {
    // Probes 3 pixels beyond the middle of each edge of the strip. Probes outside the area are
    // skipped, and each remaining one must be exactly 0, with no tolerance.
    const int probes[][2] = {{placement.X - 3, placement.Y + placement.Height / 2},
                             {placement.X + placement.Width + 3, placement.Y + placement.Height / 2},
                             {placement.X + placement.Width / 2, placement.Y - 3},
                             {placement.X + placement.Width / 2, placement.Y + placement.Height + 3}};
    for (const auto& probe : probes) {
      const int x = probe[0], y = probe[1];
      if (x < 0 || y < 0 || x >= areaWidth || y >= areaHeight) continue;
      if (area[static_cast<size_t>(y) * static_cast<size_t>(areaWidth) + static_cast<size_t>(x)] != 0) {
        return "not black around the strip at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return "";
}

// SetUp skips the test, rather than failing it, when there is no display, no root or no mount
// namespaces.
class QuillBoxEndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') GTEST_SKIP() << "needs an X display (scripts/test starts one)";
    FDisplayName = display;
    if (geteuid() != 0) GTEST_SKIP() << "needs root: a private mount namespace and port 443";
    // A no-op run under unshare shows whether a private mount namespace can be made here.
    if (GuiTest::RunCommand({"unshare", "-m", "--propagation", "private", "true"}).ExitCode != 0) {
      GTEST_SKIP() << "mount namespaces are not available here";
    }
  }

  std::string FDisplayName;
};

// One run of the program through show, previous with fallback, next, first, last, zoom in, drag
// and save. Each step checks the requests sent, the caption, the picture on screen and the
// program's output.
TEST_F(QuillBoxEndToEnd, UserShowsStepsZoomsDragsAndSaves) {
  TTempDir work("qb-e2e");
  const std::string home = work.File("home");
  ASSERT_EQ(::mkdir(home.c_str(), 0755), 0);
  const std::string caFile = work.File("fake-site-ca.pem");
  const std::string requestLog = work.File("requests.log");
  const std::string siteOutput = work.File("fake-site.out");
  const std::string programOutput = work.File("quill-box.out");

  // The fake site listens outside the namespace: loopback is shared.
  GuiTest::TChildProgram site({QB_FAKE_SITE, QB_TESTDATA, "443", caFile, requestLog}, "", "", siteOutput);
  // The fake site writes "ready" once it listens, so its output file is polled for that word.
  ASSERT_TRUE(GuiTest::WaitUntil([&] { return ReadFileBytes(siteOutput).find("ready") != std::string::npos; },
                                 TMilliseconds(20000)))
      << "the fake site did not start (is 127.0.0.1:443 taken?)";

  const std::string hosts = work.File("hosts");
  // Maps both site host names to loopback; the script binds this file over /etc/hosts inside the
  // namespace.
  WriteFile(hosts, std::string("127.0.0.1 localhost\n127.0.0.1 ") + FakeSite::kPageHost + "\n127.0.0.1 " +
                       FakeSite::kImageHost + "\n");
  // Any lookup that got past the hosts file would go to a resolver on 127.0.0.1.
  const std::string resolver = work.File("resolv.conf");
  WriteFile(resolver, "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n");
  const std::string bundle = work.File("ca-certificates.crt");
  // The system bundle with the fake CA appended, so certificates from the fake CA verify and the
  // system's own authorities still work.
  WriteFile(bundle, ReadFileBytes("/etc/ssl/certs/ca-certificates.crt") + "\n" + ReadFileBytes(caFile));

  // Every mount must hold before the program starts: `set -e` ends the script first.
  const std::string script =
      "set -e\n"
      "mount --bind \"$1\" /etc/hosts\n"
      "if [ -e /etc/resolv.conf ]; then mount --bind \"$2\" /etc/resolv.conf; fi\n"
      "mount --bind \"$3\" /etc/ssl/certs/ca-certificates.crt\n"
      "cd \"$4\"\n"
      "HOME=\"$6\" exec \"$5\"\n";
  // With "sh" as $0, the parameters are $1 hosts, $2 resolver, $3 bundle, $4 resources folder (the
  // working folder), $5 program and $6 home. unshare runs without --fork and the script execs the
  // program, so the program keeps this child's process id.
  GuiTest::TChildProgram program({"unshare", "-m", "--propagation", "private", "--", "/bin/sh", "-c", script, "sh",
                                  hosts, resolver, bundle, QB_RESOURCES, QB_PROGRAM, home},
                                 FDisplayName, "", programOutput);

  unsigned long window = 0;
  ASSERT_TRUE(GuiTest::WaitUntil(
      [&] {
        // Searches by that process id, which is why the exec chain must keep it.
        std::istringstream ids(GuiTest::RunCommand({"xdotool", "search", "--onlyvisible", "--pid",
                                                    std::to_string(program.Pid())},
                                                   FDisplayName)
                                   .Output);
        // Takes the first window id printed; this stays false until some id appears.
        return static_cast<bool>(ids >> window);
      },
      TMilliseconds(30000)))
      << "no window of the program appeared";
  // Removes the trailing newlines of xdotool's output.
  auto caption = [&] {
    std::string name = GuiTest::RunCommand({"xdotool", "getwindowname", std::to_string(window)}, FDisplayName).Output;
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  };
  // The caption before anything has been fetched.
  EXPECT_EQ(caption(), "quill box");

  // No window manager: the window goes where it is put, fully on the screen.
  GuiTest::RunCommand({"xdotool", "windowmove", std::to_string(window), "0", "0"}, FDisplayName);
  GuiTest::TWindowGeometry geometry;
  ASSERT_TRUE(GuiTest::WaitUntil(
      [&] {
        geometry = GuiTest::WindowGeometry(FDisplayName, window);
        return geometry.X == 0 && geometry.Y == 0 && geometry.Width > 0;
      },
      TMilliseconds(5000)));
  // The layout below is computed for exactly this window size.
  ASSERT_EQ(geometry.Width, 1017);
  ASSERT_EQ(geometry.Height, 869);

  // Computes the layout with the same rules the program uses, then waits for the program's trace
  // line for the show button, so a disagreement stops the test before any click lands in the wrong
  // place.
  const TLayoutPlacement layout = ComputeLayout(geometry.Width, geometry.Height, {75, 211, 75, 75, 41, 41, 41, 36});
  ASSERT_TRUE(GuiTest::WaitUntil(
      [&] { return CountLines(programOutput, ShowButtonTraceLine(layout.ShowComicButton.Left,
                                                                 layout.ShowComicButton.Top)) > 0; },
      TMilliseconds(5000)))
      << "the layout trace does not place the show button where expected";
  const int areaWidth = layout.ImageAreaWidth;
  const int areaHeight = layout.ImageAreaHeight;

  // Clicks at the control's horizontal centre, 20 pixels below its top. The pointer is moved there
  // first, with a 150 ms pause, so the control has the pointer over it before the press.
  auto click = [&](const TControlPlace& place, int width) {
    GuiTest::MovePointer(FDisplayName, geometry.X + place.Left + width / 2, geometry.Y + place.Top + 20);
    usleep(150 * 1000);
    GuiTest::ClickAt(FDisplayName, geometry.X + place.Left + width / 2, geometry.Y + place.Top + 20);
  };
  // The number of displays expected so far. Each waitForDisplay raises it by one, then waits until
  // that many loop-ended lines are in the output.
  size_t displays = 0;
  auto waitForDisplay = [&] {
    ++displays;
    return GuiTest::WaitUntil([&] { return CountLines(programOutput, kLoopEnded) >= displays; }, kStepTimeout);
  };
  size_t requestsSeen = 0;
  // Returns only the entries logged since the last call and remembers the new total; min keeps the
  // start in range if a read comes back shorter.
  auto newRequests = [&] {
    const std::vector<TSeenRequest> all = ReadRequestLog(requestLog);
    std::vector<TSeenRequest> fresh(all.begin() + static_cast<long>(std::min(requestsSeen, all.size())), all.end());
    requestsSeen = all.size();
    return fresh;
  };
  // Each request: GET of `target` on `host`, with exactly a Host and a "Connection:
  // close" header, over TLS naming that host.
  auto expectRequests = [&](const std::vector<std::pair<std::string, std::string>>& expected) {
    std::vector<TSeenRequest> seen;
    // Waits up to 2 s for enough requests; extra requests also fail the count check below.
    GuiTest::WaitUntil(
        [&] {
          auto fresh = newRequests();
          seen.insert(seen.end(), fresh.begin(), fresh.end());
          return seen.size() >= expected.size();
        },
        TMilliseconds(2000));
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(expected[i].second);
      EXPECT_EQ(seen[i].RequestLine, "GET " + expected[i].second + " HTTP/1.1");
      // Exactly these two header lines, in this order, and no others.
      EXPECT_EQ(seen[i].HeaderLines, (std::vector<std::string>{"Host: " + expected[i].first, "Connection: close"}));
      // The fake site saw this name in the TLS handshake, so the program must send the host's name
      // there.
      EXPECT_EQ(seen[i].ServerName, expected[i].first);
    }
  };
  TScreen screen(FDisplayName);
  ASSERT_TRUE(screen.Open());
  // The image area starts at the window's top-left corner.
  auto capture = [&] { return screen.Capture(geometry.X, geometry.Y, areaWidth, areaHeight); };
  // Polls the screen for up to 5 s until the area matches the reference, then reports the last
  // mismatch.
  auto expectPicture = [&](const FakeSite::TImage& image, const TPlacement& placement) {
    const TReference reference = LoadReference(std::string(QB_TESTDATA) + "/" + image.File);
    std::string problem;
    const bool right = GuiTest::WaitUntil(
        [&] {
          problem = CompareArea(capture(), areaWidth, areaHeight, reference, placement);
          return problem.empty();
        },
        TMilliseconds(5000));
    EXPECT_TRUE(right) << image.File << ": " << problem;
  };
  // The placement of a strip fitted to the area at the top-left corner, with no check of the
  // surroundings.
  auto fitted = [&](const FakeSite::TImage& image) {
    const TReference reference = LoadReference(std::string(QB_TESTDATA) + "/" + image.File);
    const TPixelSize size = FitSize(reference.Width, reference.Height, areaWidth, areaHeight);
    return TPlacement{0, 0, size.Width, size.Height, false};
  };
  const std::string comic = std::string("/") + FakeSite::kComic;
  const std::string pageHost = FakeSite::kPageHost;
  const std::string imageHost = FakeSite::kImageHost;
  auto imagePath = [](const FakeSite::TImage& image) { return std::string("/") + image.Id; };

  // Nothing may be fetched before the first "show".
  EXPECT_TRUE(ReadRequestLog(requestLog).empty()) << "something was fetched before the first \"show\"";

  {
    SCOPED_TRACE("show: the newest strip");
    click(layout.ShowComicButton, 211);
    ASSERT_TRUE(waitForDisplay());
    // "Show" fetches the landing page, then the newest strip page it links to, then that page's
    // image.
    expectRequests({{pageHost, comic}, {pageHost, comic + "/2020/03/25"},
                    {imageHost, imagePath(FakeSite::kNewestImage)}});
    // The caption is the comic followed by day-month-year, with a two-digit year and no leading
    // zeros.
    EXPECT_EQ(caption(), "andycapp 25-3-20");
    expectPicture(FakeSite::kNewestImage, fitted(FakeSite::kNewestImage));

    // The conversion's lines: one per pixel row of the 330-row strip, the progress
    // picture 10 pixels below the image area.
    const std::vector<std::string> lines = Lines(ReadFileBytes(programOutput));
    const auto start = std::find(lines.begin(), lines.end(), "starting bitmap calculation loop");
    const auto end = std::find(lines.begin(), lines.end(), kLoopEnded);
    ASSERT_TRUE(start != lines.end() && end != lines.end());
    ASSERT_EQ(end - start - 1, 330);
    const std::string top = std::to_string(layout.ShowComicButton.Top);
    EXPECT_EQ(*(start + 1), "insect x=0 y=" + top);
    // The last row's x scales across the window. With the 1017-pixel window, row 329 of 330 gives
    // 334593 / 330 = 1013.
    EXPECT_EQ(*(end - 1), "insect x=" + std::to_string(329 * geometry.Width / 330) + " y=" + top);
  }
  {
    SCOPED_TRACE("<--: the missing day falls back to the day before");
    click(layout.PrevButton, 75);
    ASSERT_TRUE(waitForDisplay());
    // The 404 for 2020/03/24 is followed by 2020/03/23. The caption below still names the 24th,
    // the date that was asked for.
    expectRequests({{pageHost, comic + "/" + FakeSite::kMissingDatePath}, {pageHost, comic + "/2020/03/23"},
                    {imageHost, imagePath(FakeSite::kOlderImage)}});
    EXPECT_EQ(caption(), "andycapp 24-3-20");
    expectPicture(FakeSite::kOlderImage, fitted(FakeSite::kOlderImage));
  }
  {
    SCOPED_TRACE("-->");
    click(layout.NextButton, 75);
    ASSERT_TRUE(waitForDisplay());
    // The older page's next link leads straight to 2020/03/25; the landing page is not fetched.
    expectRequests({{pageHost, comic + "/2020/03/25"}, {imageHost, imagePath(FakeSite::kNewestImage)}});
    EXPECT_EQ(caption(), "andycapp 25-3-20");
    expectPicture(FakeSite::kNewestImage, fitted(FakeSite::kNewestImage));
  }
  {
    SCOPED_TRACE("<<<: the first strip, from the real strip page");
    click(layout.firstButton, 75);
    ASSERT_TRUE(waitForDisplay());
    // The first strip comes from the saved real page, and its image id comes from that page.
    expectRequests({{pageHost, comic + "/2012/07/22"}, {imageHost, imagePath(FakeSite::kFirstImage)}});
    EXPECT_EQ(caption(), "andycapp 22-7-12");
    expectPicture(FakeSite::kFirstImage, fitted(FakeSite::kFirstImage));
  }
  {
    SCOPED_TRACE(">>>: the landing page again");
    click(layout.lastButton, 75);
    ASSERT_TRUE(waitForDisplay());
    // Although the last link names 2020/03/25, "newest" goes through the landing page again.
    expectRequests({{pageHost, comic}, {pageHost, comic + "/2020/03/25"},
                    {imageHost, imagePath(FakeSite::kNewestImage)}});
    EXPECT_EQ(caption(), "andycapp 25-3-20");
    expectPicture(FakeSite::kNewestImage, fitted(FakeSite::kNewestImage));
  }

  const TReference newest = LoadReference(std::string(QB_TESTDATA) + "/" + FakeSite::kNewestImage.File);
  // No display is awaited after the zoom: it must not convert again, which is checked after the
  // drag.
  const TPixelSize zoomed = ZoomedSize(newest.Width, newest.Height, kZoomInFactor);
  {
    SCOPED_TRACE("+: the strip at 1.1 times its own size, moved toward the area's centre");
    click(layout.zoomIn, 75);
    // The pan moves by a tenth of the distance to the centre, then the draw happens.
    const int panX = RoundToPixel((areaWidth / 2) * (kZoomInFactor / 1.0 - 1.0));
    const int panY = RoundToPixel((areaHeight / 2) * (kZoomInFactor / 1.0 - 1.0));
    expectPicture(FakeSite::kNewestImage, {panX, panY, zoomed.Width, zoomed.Height, true});
  }
  {
    SCOPED_TRACE("drag: the strip follows the pointer");
    // The zoomed draw pinned the narrower strip to the top-left: it starts from 0,0.
    const int fromX = geometry.X + 300, fromY = geometry.Y + 200;
    // One xdotool run: press, move 100 right and 80 down, then release, with pauses so the program
    // handles each event separately.
    GuiTest::RunCommand({"xdotool", "mousemove", std::to_string(fromX), std::to_string(fromY), "sleep", "0.2",
                         "mousedown", "1", "sleep", "0.2", "mousemove", std::to_string(fromX + 100),
                         std::to_string(fromY + 80), "sleep", "0.2", "mouseup", "1"},
                        FDisplayName);
    // The expected corner is the drag distance, 100 by 80.
    expectPicture(FakeSite::kNewestImage, {100, 80, zoomed.Width, zoomed.Height, true});
  }
  // Zooming and dragging work on the picture already fetched.
  EXPECT_TRUE(newRequests().empty()) << "zooming or dragging fetched something";
  // The conversion count is still the number of displays, so no new conversion ran.
  EXPECT_EQ(CountLines(programOutput, kLoopEnded), displays) << "zooming or dragging converted again";

  {
    SCOPED_TRACE("download: the served bytes under the home directory");
    // Saved under HOME, which the script set to the test's home, named by the image id and
    // extension.
    const std::string saved = home + "/quill_box/" + FakeSite::kNewestImage.Id + FakeSite::kNewestImage.Extension;
    const std::string served = ReadFileBytes(std::string(QB_TESTDATA) + "/" + FakeSite::kNewestImage.File);
    click(layout.SaveComicButton, 211);
    // Waits until the sizes are equal, then compares every byte.
    EXPECT_TRUE(GuiTest::WaitUntil([&] { return ReadFileBytes(saved).size() == served.size(); }, TMilliseconds(5000)));
    EXPECT_TRUE(ReadFileBytes(saved) == served) << "the saved file differs from the served image";
  }
  // Saving uses the bytes already fetched, so nothing new is requested.
  EXPECT_TRUE(newRequests().empty());

  // Closing the window through X must end the program with status 0 within 20 s.
  GuiTest::RequestWindowClose(FDisplayName, window);
  EXPECT_EQ(program.Wait(TMilliseconds(20000)), 0) << "the program did not end cleanly when its window was closed";
}

}  // namespace
