// Fit, zoom and pan on the real window, driven by real X input (xdotool): the wheel,
// "+" and "-", dragging, width and height changes, a redraw that has to decode, and
// input that arrives while a conversion runs.

#include "tests/viewer/conversion_fixture.h"

#include "platform/ui/application.h"
#include "platform/ui/event_guard.h"
#include "tests/gui_support/x_session.h"
#include "viewer/view_math.h"

#include <glib.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const std::string kJpeg = TestData("images/jpeg/testorig.jpg");   // 227 x 149
const std::string kStrip = TestData("images/gif/interlaced.gif");  // 540 x 330

class ViewTest : public TConversionTest {
protected:
  // Shows `bytes` fitted as a first display does, with the downloaded bytes kept.
  void ShowStrip(const std::string& bytes, const std::string& contentType) {
    TForm1TestAccess::SetImage(Window(), bytes, contentType);
    Display(bytes, contentType);
    ASSERT_TRUE(Errors().empty());
    Settle();
  }

  void Xdotool(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{"xdotool"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ASSERT_EQ(GuiTest::RunCommand(command, DisplayName()).ExitCode, 0);
  }

  // The source pixel that a stretched draw of `source` at (left, top), w x h, puts
  // at area pixel (x, y).
  static uint32_t Drawn(const TDecodedImage& source, int32_t left, int32_t top, TPixelSize size, int32_t x,
                        int32_t y) {
    return Rgb(source, (x - left) * source.Width() / size.Width, (y - top) * source.Height() / size.Height);
  }

  double& Zoom() { return TForm1TestAccess::Zoom(Window()); }
  int32_t& PanX() { return TForm1TestAccess::PanX(Window()); }
  int32_t& PanY() { return TForm1TestAccess::PanY(Window()); }
};

TEST_F(ViewTest, WheelZoomsAboutThePointerThenClampsForTheNextDraw) {
  ShowStrip(kJpeg, "image/jpeg");
  const TDecodedImage source = Decode(kJpeg, "image/jpeg");

  Xdotool({"mousemove", "200", "100", "click", "4"});
  ASSERT_TRUE(PumpUntil([&] { return Zoom() != 1.0; }));
  Settle();
  EXPECT_EQ(Zoom(), 1.1);
  // Drawn 250 x 164 at (20, 10) on black, then the pan pinned to the corner.
  const TPixelSize in = ZoomedSize(227, 149, 1.1);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Width(), 1017);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Height(), 706);
  EXPECT_EQ(ScreenPixel(10, 5), 0u);
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{20, 10}, {120, 60}, {268, 172}}) {
    EXPECT_EQ(ScreenPixel(x, y), Drawn(source, 20, 10, in, x, y)) << x << "," << y;
  }
  EXPECT_EQ(ScreenPixel(600, 400), 0u);
  EXPECT_EQ(PanX(), 0);
  EXPECT_EQ(PanY(), 0);

  // A step down moves the corner away from the pointer: drawn at (-18, -9).
  Xdotool({"click", "5"});
  ASSERT_TRUE(PumpUntil([&] { return Zoom() != 1.1; }));
  Settle();
  EXPECT_EQ(Zoom(), 1.1 / 1.1);
  const TPixelSize out = ZoomedSize(227, 149, Zoom());
  EXPECT_EQ(ScreenPixel(0, 0), Drawn(source, -18, -9, out, 0, 0));
  EXPECT_EQ(ScreenPixel(100, 50), Drawn(source, -18, -9, out, 100, 50));
  EXPECT_EQ(PanX(), 0);
  EXPECT_EQ(PanY(), 0);
}

TEST_F(ViewTest, PlusAndMinusZoomAboutTheCentre) {
  ShowStrip(kJpeg, "image/jpeg");
  const TDecodedImage source = Decode(kJpeg, "image/jpeg");
  Window().zoomIn->SetEnabled(true);
  Window().zoomOut->SetEnabled(true);
  auto click = [&](TButton* button) {
    Xdotool({"mousemove", std::to_string(button->Left() + button->Width() / 2),
             std::to_string(button->Top() + button->Height() / 2), "click", "1"});
  };

  click(Window().zoomIn);
  ASSERT_TRUE(PumpUntil([&] { return Zoom() != 1.0; }));
  Settle();
  EXPECT_EQ(Zoom(), 1.1);
  // About (508, 353): the corner moves by a tenth of its distance, to (51, 35).
  const TPixelSize in = ZoomedSize(227, 149, 1.1);
  EXPECT_EQ(ScreenPixel(45, 30), 0u);
  EXPECT_EQ(ScreenPixel(56, 40), Drawn(source, 51, 35, in, 56, 40));
  EXPECT_EQ(ScreenPixel(51 + 249, 35 + 163), Drawn(source, 51, 35, in, 51 + 249, 35 + 163));
  EXPECT_EQ(PanX(), 0);

  click(Window().zoomOut);
  ASSERT_TRUE(PumpUntil([&] { return Zoom() != 1.1; }));
  Settle();
  EXPECT_EQ(Zoom(), 1.1 * 0.9);
  const TPixelSize out = ZoomedSize(227, 149, Zoom());
  EXPECT_EQ(out.Width, 225);
  EXPECT_EQ(ScreenPixel(0, 0), Drawn(source, -51, -35, out, 0, 0));
  EXPECT_EQ(ScreenPixel(150, 100), Drawn(source, -51, -35, out, 150, 100));
}

TEST_F(ViewTest, DragThatOvershootsDrawsOnceThenClamps) {
  ShowStrip(kStrip, "image/gif");
  const TDecodedImage source = Decode(kStrip, "image/gif");
  Zoom() = 3.0;  // 1620 x 990 in an area of 1017 x 706

  Xdotool({"mousemove", "800", "300", "mousedown", "1", "mousemove", "100", "300"});
  ASSERT_TRUE(PumpUntil([&] { return PanX() != 0; }));
  Settle();
  // Drawn at (-700, 0), which leaves a black band right of 920; then held at -603.
  const TPixelSize size = ZoomedSize(540, 330, 3.0);
  EXPECT_EQ(ScreenPixel(960, 100), 0u);
  EXPECT_EQ(ScreenPixel(100, 100), Drawn(source, -700, 0, size, 100, 100));
  EXPECT_EQ(ScreenPixel(915, 600), Drawn(source, -700, 0, size, 915, 600));
  EXPECT_EQ(PanX(), 1017 - 1620);
  EXPECT_EQ(PanY(), 0);

  // The next move starts from the clamped pan.
  Xdotool({"mousemove", "110", "290"});
  ASSERT_TRUE(PumpUntil([&] { return PanX() != -603; }));
  Settle();
  EXPECT_EQ(PanX(), -593);
  EXPECT_EQ(PanY(), -10);  // within the taller strip: no gap, so kept
  EXPECT_EQ(ScreenPixel(100, 100), Drawn(source, -593, -10, size, 100, 100));

  // Released: moves only record the pointer.
  Xdotool({"mouseup", "1", "mousemove", "400", "400"});
  Settle();
  Xdotool({"mousemove", "300", "300"});
  Settle();
  EXPECT_EQ(PanX(), -593);
  EXPECT_EQ(PanY(), -10);
}

// Frame after frame on the same picture, the zoomed view holds exactly what a black
// area with one stretched copy drawn on it holds, and the screen shows it: the strip
// covering the whole area, partly (black bands on two sides), at zoom 3.0 and below,
// and not at all.
TEST_F(ViewTest, ZoomedRedrawsEqualABlackAreaWithTheStripDrawnOnIt) {
  ShowStrip(kStrip, "image/gif");
  const TBitmap& stored = *TForm1TestAccess::OriginalBitmap(Window());
  struct TCase {
    double Zoom;
    int32_t PanX, PanY;
  };
  for (const TCase& c : {TCase{3.0, -400, -100}, TCase{3.0, -1000, -500}, TCase{3.0, 250, 120},
                         TCase{3.0, -401, -101}, TCase{1.3, 100, -40}, TCase{0.5, -300, 600},
                         TCase{3.0, 5000, 0}, TCase{3.0, -1500, -800}}) {
    SCOPED_TRACE(std::to_string(c.Zoom) + " at " + std::to_string(c.PanX) + "," + std::to_string(c.PanY));
    Zoom() = c.Zoom;
    PanX() = c.PanX;
    PanY() = c.PanY;
    Window().RedrawZoomedImage();
    const TPixelSize size = ZoomedSize(540, 330, c.Zoom);
    TBitmap expected;
    expected.SetSize(1017, 706);
    expected.Canvas().Brush().Color = clBlack;
    expected.Canvas().FillRect(Rect(0, 0, 1017, 706));
    expected.Canvas().StretchDraw(Rect(c.PanX, c.PanY, c.PanX + size.Width, c.PanY + size.Height), stored);
    const TBitmap& picture = Window().Image1->Picture().Bitmap();
    ASSERT_EQ(picture.Width(), 1017);
    ASSERT_EQ(picture.Height(), 706);
    ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_TRUE(std::equal(expected.ScanLine(0), expected.ScanLine(0) + expected.RowStride() * 706, picture.ScanLine(0)));

    Settle();
    const std::vector<uint32_t> shown = GuiTest::ScreenPixels(DisplayName(), 0, 0, 1017, 706);
    ASSERT_EQ(shown.size(), 1017u * 706u);
    int wrong = 0;
    for (int32_t y = 0; y < 706; ++y) {
      for (int32_t x = 0; x < 1017; ++x) wrong += shown[static_cast<size_t>(y) * 1017 + x] != Rgb(expected, x, y);
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ViewTest, WidthChangeGivesTheZoomedViewAndHeightChangeRedrawsNothing) {
  ShowStrip(kStrip, "image/gif");
  const TDecodedImage source = Decode(kStrip, "image/gif");
  const TBitmap& picture = Window().Image1->Picture().Bitmap();
  ASSERT_EQ(picture.Width(), 1017);
  ASSERT_LT(picture.Height(), 706);

  {
    TStdoutCapture capture;
    GuiTest::ResizeWindow(DisplayName(), WindowId(), 1100, 869);
    ASSERT_TRUE(PumpUntil([&] { return Window().ClientWidth() == 1100; }));
    EXPECT_EQ(capture.Lines().front(), "form resize");
  }
  Settle();
  // At zoom 1.0 and pan (0, 0): the strip at its own size on a black area.
  EXPECT_EQ(picture.Width(), 1100);
  EXPECT_EQ(picture.Height(), 706);
  EXPECT_EQ(ScreenPixel(10, 10), Rgb(source, 10, 10));
  EXPECT_EQ(ScreenPixel(539, 329), Rgb(source, 539, 329));
  EXPECT_EQ(ScreenPixel(545, 100), 0u);
  EXPECT_EQ(ScreenPixel(100, 400), 0u);

  {
    TStdoutCapture capture;
    GuiTest::ResizeWindow(DisplayName(), WindowId(), 1100, 800);
    ASSERT_TRUE(PumpUntil([&] { return Window().ClientHeight() == 800; }));
    const std::vector<std::string> lines = capture.Lines();
    EXPECT_EQ(lines.front(), "form resize");
    EXPECT_EQ(CountPrefixed(lines, "starting bitmap"), 0);
  }
  // Laid out again, but the picture keeps its size: clipped by the smaller area.
  EXPECT_EQ(Window().Image1->Height(), 800 - 163);
  EXPECT_EQ(picture.Width(), 1100);
  EXPECT_EQ(picture.Height(), 706);
}

TEST_F(ViewTest, RedrawAfterTheBitmapWasFreedDecodesAgainAndShowsItFitted) {
  ShowStrip(kStrip, "image/gif");
  Zoom() = 2.0;
  TForm1TestAccess::FreeOriginalBitmap(Window());

  TStdoutCapture capture;
  Xdotool({"mousemove", "200", "100", "click", "4"});
  ASSERT_TRUE(PumpUntil([&] { return TForm1TestAccess::OriginalBitmap(Window()) != nullptr; }));
  const std::vector<std::string> lines = capture.Lines();
  EXPECT_EQ(CountPrefixed(lines, "starting bitmap calculation loop"), 1);
  EXPECT_EQ(CountPrefixed(lines, "insect x="), 330);
  // The decode shows the fitted view and leaves the zoom and the pan as the wheel
  // set them.
  const TPixelSize fitted = FitSize(540, 330, 1017, 706);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Width(), fitted.Width);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Height(), fitted.Height);
  EXPECT_EQ(Zoom(), 2.0 * 1.1);
  EXPECT_EQ(PanX(), 20);
  EXPECT_EQ(PanY(), 10);
}

// What the user does while a conversion runs, sent as real input from inside the
// conversion's event processing.
struct TNested {
  ViewTest* Test = nullptr;
  std::function<void()> During;
  bool Ran = false;
};

gboolean RunNested(gpointer data) {
  auto* nested = static_cast<TNested*>(data);
  if (!Form1->ConversionRunning()) return G_SOURCE_CONTINUE;
  nested->Ran = true;
  nested->During();
  return G_SOURCE_REMOVE;
}

TEST_F(ViewTest, InputDuringAConversionWithoutABitmapStartsNoSecondDecode) {
  TForm1TestAccess::SetImage(Window(), kStrip, "image/gif");
  Window().zoomIn->SetEnabled(true);
  TButton* plus = Window().zoomIn;
  // Observed inside the conversion, checked once standard output is back.
  bool served = false, running = false, noBitmap = false;
  TNested nested;
  nested.During = [&] {
    Xdotool({"mousemove", std::to_string(plus->Left() + 30), std::to_string(plus->Top() + 20), "click", "1"});
    Xdotool({"mousemove", "200", "100", "click", "4"});
    GuiTest::ResizeWindow(DisplayName(), WindowId(), 1100, 869);
    served = PumpUntil([&] { return Zoom() > 1.2 && Window().ClientWidth() == 1100; });
    running = Window().ConversionRunning();
    noBitmap = TForm1TestAccess::OriginalBitmap(Window()) == nullptr;
  };
  g_timeout_add(1, RunNested, &nested);

  TStdoutCapture capture;
  RunGuarded([&] { Window().RedrawZoomedImage(); });
  const std::vector<std::string> lines = capture.Lines();
  ASSERT_TRUE(nested.Ran);
  EXPECT_TRUE(served);
  EXPECT_TRUE(running);
  EXPECT_TRUE(noBitmap);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(CountPrefixed(lines, "starting bitmap calculation loop"), 1);
  EXPECT_EQ(CountPrefixed(lines, "bitmap calculation loop ended"), 1);
  EXPECT_EQ(CountPrefixed(lines, "insect x="), 330);
  EXPECT_EQ(CountPrefixed(lines, "form resize"), 1);
  // Both zoom steps were served; the strip is stored and fitted into the area as it
  // was when the conversion ended.
  EXPECT_EQ(Zoom(), 1.1 * 1.1);
  ASSERT_NE(TForm1TestAccess::OriginalBitmap(Window()), nullptr);
  const TPixelSize fitted = FitSize(540, 330, 1100, 706);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Width(), fitted.Width);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Height(), fitted.Height);
  EXPECT_FALSE(Window().ConversionRunning());
}

TEST_F(ViewTest, InputDuringAConversionRedrawsThePreviousStripFromItsBitmap) {
  ShowStrip(kJpeg, "image/jpeg");
  const TDecodedImage previous = Decode(kJpeg, "image/jpeg");
  // Observed inside the conversion, checked once standard output is back.
  bool served = false;
  int32_t pictureWidth = 0, pictureHeight = 0, storedWidth = 0;
  uint32_t shown = 0;
  TNested nested;
  nested.During = [&] {
    Xdotool({"mousemove", "200", "100", "click", "4"});
    served = PumpUntil([&] { return Zoom() != 1.0; });
    Settle();
    pictureWidth = Window().Image1->Picture().Bitmap().Width();
    pictureHeight = Window().Image1->Picture().Bitmap().Height();
    shown = ScreenPixel(30, 20);
    storedWidth = TForm1TestAccess::OriginalBitmap(Window())->Width();
  };
  g_timeout_add(1, RunNested, &nested);
  const std::vector<std::string> lines = Display(kStrip, "image/gif");
  ASSERT_TRUE(nested.Ran);
  // The zoomed view of the strip shown before, while the new one converted.
  EXPECT_TRUE(served);
  EXPECT_EQ(pictureWidth, 1017);
  EXPECT_EQ(pictureHeight, 706);
  EXPECT_EQ(shown, Drawn(previous, 20, 10, ZoomedSize(227, 149, 1.1), 30, 20));
  EXPECT_EQ(storedWidth, 227);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(CountPrefixed(lines, "starting bitmap calculation loop"), 1);
  EXPECT_EQ(TForm1TestAccess::OriginalBitmap(Window())->Width(), 540);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Width(), 1017);
  EXPECT_LT(Window().Image1->Picture().Bitmap().Height(), 706);
}

}  // namespace
