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
#include <string>
#include <vector>

namespace {

using GuiTest::TMilliseconds;

void Pump() { Application.ProcessMessages(); }

void Settle() {
  GuiTest::WaitUntil([] { return false; }, TMilliseconds(300), Pump);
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

TEST_F(ImageTest, TransparentPictureShowsWhatLiesBeneathItsClearPixels) {
  TBitmap& below = FArea->Picture().Bitmap();
  below.SetSize(200, 100);
  below.Canvas().Brush().Color = RGBToColor(0, 0, 255);
  below.Canvas().FillRect(Rect(0, 0, 200, 100));
  auto* button = new TButton(&FForm);
  button->SetCaption("under");
  button->SetBounds(240, 30, 100, 60);
  button->SetParent(&FForm);

  TImage insect(&FForm);
  insect.SetParent(&FForm);
  insect.Picture().LoadFromFile(QB_INSECT_PNG);
  insect.SetTransparent(true);
  insect.SetBounds(20, 30, 48, 48);
  insect.Show();
  Settle();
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
