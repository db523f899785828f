/*
 * Checks ComputeLayout, which places the viewer's buttons and list from the client size and the
 * control sizes, and checks the trace lines written around a layout update. Columns are placed
 * from the right edge inward with 10-pixel gaps: the last column ends 10 pixels from the right,
 * the show column sits 10 pixels left of it, the next button is right-aligned inside the show
 * column, and the first column sits 10 pixels left of the show column. The three button rows stack
 * upward from 10 pixels above the bottom edge, and the image area is everything above the top row
 * less a 10-pixel gap.
 */
#include "viewer/layout_rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

// Used by the extreme-size test to push every sum past the int32 range.
constexpr int32_t kMaxInt = std::numeric_limits<int32_t>::max();

// The sizes of the stored form description: arrow and zoom buttons 75 x 41, "show"
// and "download" 211 x 41, the list 36 high.
constexpr TLayoutSizes kFormSizes{
    .LastButtonWidth = 75,
    .ShowComicButtonWidth = 211,
    .NextButtonWidth = 75,
    .FirstButtonWidth = 75,
    .ShowComicButtonHeight = 41,
    .SaveComicButtonHeight = 41,
    .PrevButtonHeight = 41,
    .ComboBox1Height = 36,
};

// One control's computed place next to the expected one, named so that a failure message says
// which control it was.
struct TPlaceCase {
  const char* Control;
  TControlPlace Actual;
  TControlPlace Expected;
};

// Compares only Left and Top; the tests take control sizes from kFormSizes and do not check them
// here.
void ExpectPlaces(const std::vector<TPlaceCase>& cases) {
  for (const TPlaceCase& c : cases) {
    EXPECT_EQ(c.Actual.Left, c.Expected.Left) << c.Control;
    EXPECT_EQ(c.Actual.Top, c.Expected.Top) << c.Control;
  }
}

TEST(ComputeLayout, LandscapeWindowOfTheFormDescription) {
  // Columns: 1017-10-75=932 for last, 932-10-211=711 for show, 711+211-75=847 for next,
  // 711-10-75=626 for first. Rows: 869-10-41=818, 818-10-41=767, 767-10-41=716.
  const TLayoutPlacement p = ComputeLayout(1017, 869, kFormSizes);
  ExpectPlaces({
      {"ShowComicButton", p.ShowComicButton, {711, 716}},
      {"PrevButton", p.PrevButton, {711, 767}},
      {"NextButton", p.NextButton, {847, 767}},
      {"lastButton", p.lastButton, {932, 767}},
      {"firstButton", p.firstButton, {626, 767}},
      {"SaveComicButton", p.SaveComicButton, {711, 818}},
      {"ComboBox1", p.ComboBox1, {10, 767}},
      {"zoomIn", p.zoomIn, {626, 716}},
      {"zoomOut", p.zoomOut, {932, 716}},
      {"ComboBox1 after the portrait rule", p.ComboBox1Portrait, {10, 767}},
  });
  EXPECT_FALSE(p.Portrait);
  // The image area height is the show row's top less 10, so 716-10=706, and the ratio is that
  // height over the client height.
  EXPECT_DOUBLE_EQ(p.ImageAreaRatio, 706.0 / 869.0);
  EXPECT_EQ(p.ImageAreaWidth, 1017);
  EXPECT_EQ(p.ImageAreaHeight, 706);
  // The button band ends 10 pixels inside the bottom and right edges: 818+41=859 and 932+75=1007.
  EXPECT_EQ(p.SaveComicButton.Top + kFormSizes.SaveComicButtonHeight, 859);
  EXPECT_EQ(p.lastButton.Left + kFormSizes.LastButtonWidth, 1007);
}

TEST(ComputeLayout, PortraitWindowPutsTheListAboveTheBand) {
  // At width 480 the columns are 395 for last, 174 for show, 310 for next and 89 for first. The
  // list moves to the show column at 637-36=601, so it touches the image area's bottom.
  const TLayoutPlacement p = ComputeLayout(480, 800, kFormSizes);
  ExpectPlaces({
      {"ShowComicButton", p.ShowComicButton, {174, 647}},
      {"PrevButton", p.PrevButton, {174, 698}},
      {"NextButton", p.NextButton, {310, 698}},
      {"lastButton", p.lastButton, {395, 698}},
      {"firstButton", p.firstButton, {89, 698}},
      {"SaveComicButton", p.SaveComicButton, {174, 749}},
      {"ComboBox1", p.ComboBox1, {10, 698}},
      {"zoomIn", p.zoomIn, {89, 647}},
      {"zoomOut", p.zoomOut, {395, 647}},
      {"ComboBox1 after the portrait rule", p.ComboBox1Portrait, {174, 601}},
  });
  EXPECT_TRUE(p.Portrait);
  EXPECT_DOUBLE_EQ(p.ImageAreaRatio, 637.0 / 800.0);
  EXPECT_EQ(p.ImageAreaWidth, 480);
  EXPECT_EQ(p.ImageAreaHeight, 637);
  // The list lies over the image area's bottom rows.
  EXPECT_EQ(p.ComboBox1Portrait.Top + kFormSizes.ComboBox1Height, p.ImageAreaHeight);
}

TEST(ComputeLayout, SquareAreaIsLandscape) {
  // In every case here, portrait holds exactly when the client width is less than the client
  // height, so a width equal to the height stays landscape.
  const TLayoutPlacement p = ComputeLayout(800, 800, kFormSizes);
  EXPECT_FALSE(p.Portrait);
  ExpectPlaces({{"ComboBox1 after the portrait rule", p.ComboBox1Portrait, {10, p.firstButton.Top}}});
  EXPECT_TRUE(ComputeLayout(799, 800, kFormSizes).Portrait);
}

struct TNarrowCase {
  int32_t ClientWidth;
  int32_t ShowLeft, FirstLeft, NextLeft, LastLeft;
};

// The lefts follow from the form sizes: show is W-306, first is W-391, next is W-170 and last is
// W-85. None of them is clamped at zero.
TEST(ComputeLayout, NarrowWindowsGetNegativeLeftsAsComputed) {
  // Each control's left turns negative one pixel below its own threshold width.
  const TNarrowCase cases[] = {
      {306, 0, -85, 136, 221}, {305, -1, -86, 135, 220}, {391, 85, 0, 221, 306}, {390, 84, -1, 220, 305},
      {170, -136, -221, 0, 85}, {169, -137, -222, -1, 84}, {85, -221, -306, -85, 0}, {84, -222, -307, -86, -1},
  };
  for (const TNarrowCase& c : cases) {
    // A height of 600 exceeds every width in these cases, so each one is portrait and the list
    // follows the show column.
    const TLayoutPlacement p = ComputeLayout(c.ClientWidth, 600, kFormSizes);
    EXPECT_EQ(p.ShowComicButton.Left, c.ShowLeft) << c.ClientWidth;
    EXPECT_EQ(p.PrevButton.Left, c.ShowLeft) << c.ClientWidth;
    EXPECT_EQ(p.SaveComicButton.Left, c.ShowLeft) << c.ClientWidth;
    EXPECT_EQ(p.firstButton.Left, c.FirstLeft) << c.ClientWidth;
    EXPECT_EQ(p.zoomIn.Left, c.FirstLeft) << c.ClientWidth;
    EXPECT_EQ(p.NextButton.Left, c.NextLeft) << c.ClientWidth;
    EXPECT_EQ(p.lastButton.Left, c.LastLeft) << c.ClientWidth;
    EXPECT_EQ(p.zoomOut.Left, c.LastLeft) << c.ClientWidth;
    EXPECT_EQ(p.ComboBox1Portrait.Left, c.ShowLeft) << c.ClientWidth;
  }
}

TEST(ComputeLayout, NarrowLandscapeLeavesTheListOverTheFirstButton) {
  // 600 is not less than 500, so this is landscape. The first button's left is 600-391=209, and
  // the list keeps its landscape place at left 10 on the arrow row.
  const TLayoutPlacement p = ComputeLayout(600, 500, kFormSizes);
  EXPECT_FALSE(p.Portrait);
  EXPECT_EQ(p.firstButton.Left, 209);
  ExpectPlaces({{"ComboBox1", p.ComboBox1Portrait, {10, p.firstButton.Top}}});
}

struct THeightCase {
  int32_t ClientHeight;
  int32_t ShowTop;
  double Ratio;
  int32_t AreaHeight;
};

// The show row's top is H-153. The ratio uses the unclamped area height (top less 10) over H, so
// it goes negative, while ImageAreaHeight stops at 0. H=0 gives a ratio of 0 instead of dividing
// by zero.
TEST(ComputeLayout, LowWindowsGiveAnEmptyImageArea) {
  const THeightCase cases[] = {
      {869, 716, 706.0 / 869.0, 706}, {164, 11, 1.0 / 164.0, 1}, {163, 10, 0.0, 0},
      {162, 9, -1.0 / 162.0, 0},      {50, -103, -113.0 / 50.0, 0}, {1, -152, -162.0, 0},
      {0, -153, 0.0, 0},
  };
  for (const THeightCase& c : cases) {
    const TLayoutPlacement p = ComputeLayout(1017, c.ClientHeight, kFormSizes);
    EXPECT_EQ(p.ShowComicButton.Top, c.ShowTop) << c.ClientHeight;
    EXPECT_EQ(p.zoomIn.Top, c.ShowTop) << c.ClientHeight;
    // The save row sits 102 below the show row: 41+10+41+10.
    EXPECT_EQ(p.SaveComicButton.Top, c.ShowTop + 102) << c.ClientHeight;
    EXPECT_DOUBLE_EQ(p.ImageAreaRatio, c.Ratio) << c.ClientHeight;
    EXPECT_EQ(p.ImageAreaHeight, c.AreaHeight) << c.ClientHeight;
    EXPECT_EQ(p.ImageAreaWidth, 1017) << c.ClientHeight;
  }
}

TEST(ComputeLayout, ReadsTheSizesItIsGiven) {
  TLayoutSizes sizes = kFormSizes;
  sizes.LastButtonWidth = 100;
  sizes.ShowComicButtonWidth = 300;
  sizes.NextButtonWidth = 50;
  sizes.FirstButtonWidth = 60;
  sizes.ShowComicButtonHeight = 30;
  sizes.SaveComicButtonHeight = 20;
  sizes.PrevButtonHeight = 25;
  sizes.ComboBox1Height = 40;
  // Last is 1000-10-100=890, show is 890-10-300=580, next is 580+300-50=830 and first is
  // 580-10-60=510. Rows are 1200-10-20=1170, 1170-10-25=1135 and 1135-10-30=1095, so the area
  // height is 1085. Since 1000<1200 this is portrait, and the list goes to 1085-40=1045.
  const TLayoutPlacement p = ComputeLayout(1000, 1200, sizes);
  ExpectPlaces({
      {"ShowComicButton", p.ShowComicButton, {580, 1095}},
      {"PrevButton", p.PrevButton, {580, 1135}},
      {"NextButton", p.NextButton, {830, 1135}},
      {"lastButton", p.lastButton, {890, 1135}},
      {"firstButton", p.firstButton, {510, 1135}},
      {"SaveComicButton", p.SaveComicButton, {580, 1170}},
      {"zoomIn", p.zoomIn, {510, 1095}},
      {"zoomOut", p.zoomOut, {890, 1095}},
      {"ComboBox1 after the portrait rule", p.ComboBox1Portrait, {580, 1045}},
  });
  EXPECT_EQ(p.ImageAreaHeight, 1085);
}

TEST(ComputeLayout, ExtremeSizesSaturateInsteadOfOverflowing) {
  // Positional order is declaration order, so the third value, -kMax, is NextButtonWidth.
  const TLayoutSizes huge{kMaxInt, kMaxInt, -kMaxInt, kMaxInt, kMaxInt, kMaxInt, kMaxInt, kMaxInt};
  // Subtracting huge widths from a client width of -kMax drives the show left below the int32
  // minimum, and it saturates there instead of wrapping. A negative client width gives an image
  // area width of 0.
  const TLayoutPlacement p = ComputeLayout(-kMaxInt, kMaxInt, huge);
  EXPECT_EQ(p.ShowComicButton.Left, -kMaxInt - 1);
  EXPECT_EQ(p.ShowComicButton.Top, -kMaxInt - 1);
  EXPECT_EQ(p.ImageAreaWidth, 0);
  EXPECT_EQ(p.ImageAreaHeight, 0);
}

TEST(LayoutTrace, HeadShowsTheScreenClientAndFormSizes) {
  // Fourteen entries: the screen size, then the client and form sizes twice with each block closed
  // by a dashed line, then an empty line.
  const std::vector<std::string> expected = {
      " -x-x-x-x update layout -x-x-x-x",
      "scr width: 1920",
      "scr height: 1080",
      "client width: 1017",
      "client height: 869",
      "form width: 1017",
      "form height: 869",
      "-x-x-x-x-x-x-x-x-x-",
      "client width: 1017",
      "client height: 869",
      "form width: 1017",
      "form height: 869",
      "-x-x-x-x-x-x-x-x-x-",
      "",
  };
  EXPECT_EQ(LayoutTraceHead(1920, 1080, 1017, 869, 1017, 869), expected);
  // Negative and zero sizes are printed as they are, with their sign. Indexes 1, 2, 3 and 6 pick
  // the screen width, screen height, client width and form height.
  const std::vector<std::string> negative = LayoutTraceHead(-1, 0, -2, 3, 4, -5);
  EXPECT_EQ(negative[1], "scr width: -1");
  EXPECT_EQ(negative[2], "scr height: 0");
  EXPECT_EQ(negative[3], "client width: -2");
  EXPECT_EQ(negative[6], "form height: -5");
}

TEST(LayoutTrace, ShowButtonAndEndLines) {
  // The format is "show button" followed by the left and the top, separated by single spaces.
  EXPECT_EQ(ShowButtonTraceLine(711, 716), "show button 711 716");
  EXPECT_EQ(ShowButtonTraceLine(-6, 47), "show button -6 47");
  EXPECT_EQ(std::string(kLayoutTraceEnd), " exiting update layout");
}

}  // namespace
