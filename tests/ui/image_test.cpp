// The image control on screen: its picture drawn from its top-left corner with the
// background beyond it, a transparent picture over other controls, and real mouse
// input in the control's coordinates.
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "tests/gui_support/x_session.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <cmath>
#include <string>
#include <vector>

namespace {

using GuiTest::TMilliseconds;

void Pump() { Application.ProcessMessages(); }

void Settle() {
  GuiTest::WaitUntil([] { return false; }, TMilliseconds(300), Pump);
}

// Handles every pending event, idle task and redraw, and whatever the X server sends
// back for them, until nothing is left: the screen then shows all that was asked for.
// A round trip to the server, not a time, says when that is.
void DrawEverythingPending() {
  do {
    Application.ProcessMessages();
    gdk_window_process_all_updates();
    gdk_display_sync(gdk_display_get_default());
  } while (gtk_events_pending());
}

class ImageTest : public testing::Test {
protected:
  void SetUp() override {
    FDisplay = std::getenv("DISPLAY");
    FForm.SetBounds(0, 0, 400, 300);
    FArea = new TImage(&FForm);
    FArea->SetBounds(20, 30, 200, 100);
    FArea->SetParent(&FForm);
    FForm.Show();
    ASSERT_TRUE(GuiTest::WaitUntil([&] { return gtk_widget_get_mapped(FArea->Widget()); }, TMilliseconds(5000), Pump));
    gdk_window_get_origin(gtk_widget_get_window(FForm.Handle()), &FOriginX, &FOriginY);
  }

  // The image area filled blue, a button beside it, and `insect` showing the progress
  // picture, transparent, with its top-left corner at left, top.
  void ShowInsectOverAreaAndButton(TImage& insect, int left, int top) {
    TBitmap& below = FArea->Picture().Bitmap();
    below.SetSize(200, 100);
    below.Canvas().Brush().Color = RGBToColor(0, 0, 255);
    below.Canvas().FillRect(Rect(0, 0, 200, 100));
    auto* button = new TButton(&FForm);
    button->SetCaption("under");
    button->SetBounds(240, 30, 100, 60);
    button->SetParent(&FForm);
    insect.SetParent(&FForm);
    insect.Picture().LoadFromFile(QB_INSECT_PNG);
    insect.SetTransparent(true);
    insect.SetBounds(left, top, 48, 48);
    insect.Show();
    Settle();
  }

  uint32_t Pixel(int clientX, int clientY) { return GuiTest::ScreenPixel(FDisplay, FOriginX + clientX, FOriginY + clientY); }

  std::string FDisplay;
  TForm FForm{nullptr};
  TImage* FArea = nullptr;
  int FOriginX = 0;
  int FOriginY = 0;
};

TEST_F(ImageTest, DrawsThePictureAtItsOwnSizeAndTheBackgroundBeyondIt) {
  const uint32_t background = Pixel(5, 5);
  TBitmap& bitmap = FArea->Picture().Bitmap();
  bitmap.SetSize(50, 40);
  bitmap.Canvas().Brush().Color = RGBToColor(200, 10, 20);
  bitmap.Canvas().FillRect(Rect(0, 0, 50, 40));
  Settle();
  EXPECT_EQ(Pixel(20, 30), 0xC80A14u);
  EXPECT_EQ(Pixel(20 + 49, 30 + 39), 0xC80A14u);
  EXPECT_EQ(Pixel(20 + 50, 30), background);
  EXPECT_EQ(Pixel(20, 30 + 40), background);

  // A smaller picture leaves the background where the larger one was.
  bitmap.SetSize(10, 10);
  bitmap.Canvas().FillRect(Rect(0, 0, 10, 10));
  Settle();
  EXPECT_EQ(Pixel(20 + 30, 30 + 20), background);
}

// Every pixel of the picture as the screen shows it, frame after frame: a new
// picture of the same size, a larger one and a smaller one.
TEST_F(ImageTest, DrawsEveryPixelOfEachFrame) {
  struct TFrame {
    int Width, Height, Seed;
  };
  const uint32_t background = Pixel(5, 5);
  for (const TFrame& frame : {TFrame{120, 60, 1}, TFrame{120, 60, 2}, TFrame{200, 100, 3}, TFrame{30, 90, 4}}) {
    SCOPED_TRACE(frame.Seed);
    TBitmap& bitmap = FArea->Picture().Bitmap();
    bitmap.SetSize(frame.Width, frame.Height);
    for (int y = 0; y < frame.Height; ++y) {
      for (int x = 0; x < frame.Width; ++x) {
        bitmap.Canvas().SetPixel(x, y, RGBToColor(x * frame.Seed, y + frame.Seed * 40, (x ^ y) * 3));
      }
    }
    bitmap.Changed();
    Settle();
    const std::vector<uint32_t> shown = GuiTest::ScreenPixels(FDisplay, FOriginX + 20, FOriginY + 30, 200, 100);
    ASSERT_EQ(shown.size(), 200u * 100u);
    int wrong = 0;
    for (int y = 0; y < 100; ++y) {
      for (int x = 0; x < 200; ++x) {
        const bool inside = x < frame.Width && y < frame.Height;
        const TColor colour = bitmap.Canvas().Pixels(x, y);
        const uint32_t expected =
            inside ? (uint32_t{Red(colour)} << 16) | (uint32_t{Green(colour)} << 8) | Blue(colour) : background;
        wrong += shown[static_cast<size_t>(y) * 200 + static_cast<size_t>(x)] != expected ? 1 : 0;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(ImageTest, TransparentPictureShowsWhatLiesBeneathItsClearPixels) {
  TImage insect(&FForm);
  ShowInsectOverAreaAndButton(insect, 20, 30);
  const TBitmap& picture = insect.Picture().Bitmap();
  ASSERT_EQ(picture.ScanLine(0)[3], 0);
  EXPECT_EQ(Pixel(20, 30), 0x0000FFu);  // a clear corner: the image area beneath
  int opaqueX = -1, opaqueY = -1;
  for (int y = 0; y < 48 && opaqueX < 0; ++y) {
    for (int x = 0; x < 48; ++x) {
      const uint8_t* pixel = picture.ScanLine(y) + x * 4;
      if (pixel[3] == 255 && !(pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 255)) {
        opaqueX = x;
        opaqueY = y;
        break;
      }
    }
  }
  ASSERT_GE(opaqueX, 0);
  const uint8_t* pixel = picture.ScanLine(opaqueY) + opaqueX * 4;
  const uint32_t expected = (uint32_t{pixel[0]} << 16) | (uint32_t{pixel[1]} << 8) | pixel[2];
  EXPECT_EQ(Pixel(20 + opaqueX, 30 + opaqueY), expected);

  // Over a button the insect is drawn above it too.
  insect.SetLeft(260);
  Settle();
  EXPECT_EQ(Pixel(260 + opaqueX, 30 + opaqueY), expected);
}

// Every pixel of the insect: what lies beneath where its alpha is below 128, else its
// colour over the control's background colour, the same over the image area, over a
// button and over the form; the image area redrawn beneath it keeps it on top, and
// where it was, nothing of it stays.
TEST_F(ImageTest, TransparentPictureIsItsOpaquePixelsOverWhatLiesBeneath) {
  TImage insect(&FForm);
  ShowInsectOverAreaAndButton(insect, 100, 40);
  TBitmap& below = FArea->Picture().Bitmap();
  const TBitmap& picture = insect.Picture().Bitmap();
  const uint32_t background = Pixel(5, 5);
  const std::vector<uint32_t> overArea = GuiTest::ScreenPixels(FDisplay, FOriginX + 100, FOriginY + 40, 48, 48);
  ASSERT_EQ(overArea.size(), 48u * 48u);
  int wrong = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      const uint8_t* pixel = picture.ScanLine(y) + x * 4;
      const uint32_t shown = overArea[static_cast<size_t>(y) * 48 + static_cast<size_t>(x)];
      if (pixel[3] < 128) {
        wrong += shown != 0x0000FFu ? 1 : 0;
        continue;
      }
      // The colour over the background, allowing for the blend's rounding.
      for (int channel = 0; channel < 3; ++channel) {
        const int under = static_cast<int>((background >> (16 - 8 * channel)) & 0xFF);
        const int blended = (pixel[channel] * pixel[3] + under * (255 - pixel[3]) + 127) / 255;
        const int got = static_cast<int>((shown >> (16 - 8 * channel)) & 0xFF);
        wrong += std::abs(got - blended) > 2 ? 1 : 0;
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  // The image area drawn again beneath it.
  below.Canvas().Brush().Color = RGBToColor(0, 255, 0);
  below.Canvas().FillRect(Rect(0, 0, 200, 100));
  Settle();
  const std::vector<uint32_t> redrawn = GuiTest::ScreenPixels(FDisplay, FOriginX + 100, FOriginY + 40, 48, 48);
  ASSERT_EQ(redrawn.size(), 48u * 48u);
  int moved = 0;
  for (size_t i = 0; i < redrawn.size(); ++i) {
    const bool clear = picture.ScanLine(static_cast<int>(i / 48))[(i % 48) * 4 + 3] < 128;
    moved += clear ? (redrawn[i] != 0x00FF00u) : (redrawn[i] != overArea[i]);
  }
  EXPECT_EQ(moved, 0);

  // Over the button and over the form its opaque pixels are the same.
  for (const int left : {250, 350}) {
    insect.SetLeft(left);
    Settle();
    const std::vector<uint32_t> over = GuiTest::ScreenPixels(FDisplay, FOriginX + left, FOriginY + 40, 48, 48);
    ASSERT_EQ(over.size(), 48u * 48u);
    int differing = 0;
    for (size_t i = 0; i < over.size(); ++i) {
      const bool clear = picture.ScanLine(static_cast<int>(i / 48))[(i % 48) * 4 + 3] < 128;
      differing += !clear && over[i] != overArea[i] ? 1 : 0;
    }
    EXPECT_EQ(differing, 0) << left;
  }
  // Nothing of it stays where it was.
  EXPECT_EQ(Pixel(100 + 24, 40 + 24), 0x00FF00u);
}

// Run by TransparentPictureShowsOnlyItsOpaquePixelsAtEveryDepth on a private X
// server of each depth. The insect is shown over the image area, the form and the
// button at once, then over fewer of them; the screen is compared as a screenshot
// shows it, in colours, so that it holds on a PseudoColor screen too. Where the insect
// is clear the screen shows what it showed before the insect came; where it is opaque
// it shows something else, the same wherever the insect is; once it goes, nothing of
// it stays. It keeps off the button's caption: Xvfb draws text on an 8-bit screen
// from memory it never set, so those pixels differ from one server to the next.
TEST_F(ImageTest, DISABLED_TransparentPictureOnThisDisplay) {
  // Away from the button, which would light up beneath the pointer.
  GuiTest::MovePointer(FDisplay, 1279, 1023);
  TImage insect(&FForm);
  ShowInsectOverAreaAndButton(insect, 200, 40);
  insect.Hide();
  DrawEverythingPending();
  constexpr int kWidth = 400;
  constexpr int kHeight = 300;
  const std::vector<uint32_t> before = GuiTest::ScreenPixels(FDisplay, FOriginX, FOriginY, kWidth, kHeight);
  ASSERT_EQ(before.size(), static_cast<size_t>(kWidth) * kHeight);
  const TBitmap& picture = insect.Picture().Bitmap();
  ASSERT_EQ(picture.PixelFormat(), TPixelFormat::pf32bit);

  struct TPlace {
    const char* Over;
    int Left, Top;
  };
  std::vector<uint32_t> firstOpaque;
  for (const TPlace& place : {TPlace{"the image area, the form and the button", 200, 40},
                              TPlace{"the image area", 100, 60}, TPlace{"the button and the form", 322, 66},
                              TPlace{"the form", 300, 180}}) {
    SCOPED_TRACE(place.Over);
    const auto beneath = [&](int x, int y) {
      return before[static_cast<size_t>(place.Top + y) * kWidth + static_cast<size_t>(place.Left + x)];
    };
    const auto showing = [&] {
      return GuiTest::ScreenPixels(FDisplay, FOriginX + place.Left, FOriginY + place.Top, 48, 48);
    };
    insect.SetBounds(place.Left, place.Top, 48, 48);
    insect.Show();
    DrawEverythingPending();
    const std::vector<uint32_t> shown = showing();
    ASSERT_EQ(shown.size(), 48u * 48u);
    int clearChanged = 0;
    int opaqueAsBeneath = 0;
    std::vector<uint32_t> opaque;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
        const uint32_t colour = shown[static_cast<size_t>(y) * 48 + static_cast<size_t>(x)];
        if (picture.ScanLine(y)[x * 4 + 3] < 128) {
          clearChanged += colour != beneath(x, y) ? 1 : 0;
        } else {
          opaqueAsBeneath += colour == beneath(x, y) ? 1 : 0;
          opaque.push_back(colour);
        }
      }
    }
    EXPECT_EQ(clearChanged, 0);
    EXPECT_EQ(opaqueAsBeneath, 0);
    if (firstOpaque.empty()) {
      firstOpaque = opaque;
    } else {
      EXPECT_TRUE(opaque == firstOpaque);
    }

    insect.Hide();
    DrawEverythingPending();
    const std::vector<uint32_t> left = showing();
    ASSERT_EQ(left.size(), 48u * 48u);
    int stayed = 0;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 48; ++x) {
        stayed += left[static_cast<size_t>(y) * 48 + static_cast<size_t>(x)] != beneath(x, y) ? 1 : 0;
      }
    }
    EXPECT_EQ(stayed, 0);
  }
}

// The toolkit talks to one display in a process, so each depth runs this program again
// on a private X server of that depth, for DISABLED_TransparentPictureOnThisDisplay.
TEST(ImageDepthTest, TransparentPictureShowsOnlyItsOpaquePixelsAtEveryDepth) {
  for (const int depth : {24, 16, 8}) {
    SCOPED_TRACE("depth " + std::to_string(depth));
    GuiTest::TXvfb server(1280, 1024, depth);
    ASSERT_FALSE(server.Display().empty());
    EXPECT_EQ(GuiTest::RunDisabledTest("ImageTest.DISABLED_TransparentPictureOnThisDisplay", server.Display()), 0);
  }
}

TEST_F(ImageTest, LiesBeneathTheFormsPlainControls) {
  TBitmap& picture = FArea->Picture().Bitmap();
  picture.SetSize(200, 100);
  picture.Canvas().Brush().Color = RGBToColor(255, 0, 0);
  picture.Canvas().FillRect(Rect(0, 0, 200, 100));
  // The same button over the image area and beside it.
  TButton* over = nullptr;
  TButton* beside = nullptr;
  for (TButton** button : {&over, &beside}) {
    *button = new TButton(&FForm);
    (*button)->SetCaption("above");
    (*button)->SetParent(&FForm);
  }
  over->SetBounds(100, 60, 80, 30);
  beside->SetBounds(260, 60, 80, 30);
  Settle();
  EXPECT_EQ(Pixel(30, 40), 0xFF0000u);
  EXPECT_EQ(GuiTest::ScreenPixels(FDisplay, FOriginX + 100, FOriginY + 60, 80, 30),
            GuiTest::ScreenPixels(FDisplay, FOriginX + 260, FOriginY + 60, 80, 30));

  // Where the control was, the picture shows again once it goes.
  over->Hide();
  Settle();
  EXPECT_EQ(Pixel(140, 75), 0xFF0000u);
}

TEST_F(ImageTest, ReportsRealMouseInputInItsOwnCoordinates) {
  std::vector<std::string> events;
  FArea->SetOnMouseDown([&](TObject*, TMouseButton button, TShiftState, int32_t x, int32_t y) {
    events.push_back("down " + std::to_string(static_cast<int>(button)) + " " + std::to_string(x) + "," +
                     std::to_string(y));
  });
  FArea->SetOnMouseMove([&](TObject*, TShiftState shift, int32_t x, int32_t y) {
    if (shift & ssLeft) events.push_back("drag " + std::to_string(x) + "," + std::to_string(y));
  });
  FArea->SetOnMouseUp([&](TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
    events.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  });
  FArea->SetOnMouseWheel([&](TObject*, TShiftState, int32_t delta, TPoint at, bool& handled) {
    events.push_back("wheel " + std::to_string(delta) + " " + std::to_string(at.X) + "," + std::to_string(at.Y));
    handled = true;
  });
  const std::string x = std::to_string(FOriginX + 20 + 50), y = std::to_string(FOriginY + 30 + 40);
  GuiTest::RunCommand({"xdotool", "mousemove", x, y, "mousedown", "1"}, FDisplay);
  GuiTest::RunCommand({"xdotool", "mousemove", std::to_string(FOriginX + 20 + 60), y, "mouseup", "1"}, FDisplay);
  GuiTest::RunCommand({"xdotool", "click", "4", "click", "5"}, FDisplay);
  GuiTest::RunCommand({"xdotool", "click", "3"}, FDisplay);
  ASSERT_TRUE(GuiTest::WaitUntil([&] { return events.size() >= 7; }, TMilliseconds(5000), Pump));
  EXPECT_EQ(events, (std::vector<std::string>{"down 0 50,40", "drag 60,40", "up 60,40", "wheel 120 60,40",
                                              "wheel -120 60,40", "down 1 60,40", "up 60,40"}));
}

}  // namespace
