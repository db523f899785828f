/*
 * Checks the viewer's pixel arithmetic: rounding doubles to int32 pixels, fitting and zooming a
 * bitmap's size, zoom steps held to 0.5..3.0 with the pan moved so that a point stays still, drag
 * panning, clamping the pan after drawing, and the insect's position. The kMax and kMin cases pin
 * down that results past the int32 range saturate at its limits instead of wrapping.
 */
#include "viewer/view_math.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct TRoundCase {
  double Value;
  int32_t Expected;
};

// Ties go to the even neighbour, so 0.5 gives 0, 1.5 gives 2, 2.5 gives 2 and 2147483646.5 gives
// 2147483646. The double just above 2.5 goes to 3.
TEST(RoundToPixel, HalvesGoToEvenAndEverythingElseToNearest) {
  const TRoundCase cases[] = {
      {2.5, 2},
      {3.5, 4},
      {-2.5, -2},
      {-3.5, -4},
      {0.5, 0},
      {1.5, 2},
      {-0.5, 0},
      {316.4, 316},
      {266.66666666666669, 267},
      {2.4999999999999996, 2},
      {2.5000000000000004, 3},
      {-1.2, -1},
      {-1.7, -2},
      {0.0, 0},
      {2147483646.5, 2147483646},
      {2147483647.4, kMax},
      {-2147483648.0, kMin},
  };
  for (const TRoundCase& c : cases) {
    EXPECT_EQ(RoundToPixel(c.Value), c.Expected) << c.Value;
  }
}

// NaN maps to 0. Anything outside the int32 range, infinities included, clamps to the nearer
// limit; 2147483648.0 is already one past kMax.
TEST(RoundToPixel, NaNGivesZeroAndOutOfRangeSaturates) {
  const TRoundCase cases[] = {
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {kInf, kMax},
      {-kInf, kMin},
      {2147483648.0, kMax},
      {3e9, kMax},
      {-2147483649.0, kMin},
      {-3e9, kMin},
      {4503599627370497.0, kMax},
      {1e300, kMax},
      {-1e300, kMin},
  };
  for (const TRoundCase& c : cases) {
    EXPECT_EQ(RoundToPixel(c.Value), c.Expected) << c.Value;
  }
}

// This would fail if RoundToPixel followed the current mode, e.g. FE_UPWARD turning 2.5 into 3.
// The saved mode is restored so later tests run under it.
TEST(RoundToPixel, DoesNotFollowTheFloatingPointRoundingMode) {
  const int saved = std::fegetround();
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    std::fesetround(mode);
    EXPECT_EQ(RoundToPixel(2.5), 2);
    EXPECT_EQ(RoundToPixel(3.5), 4);
    EXPECT_EQ(RoundToPixel(-2.5), -2);
    EXPECT_EQ(RoundToPixel(2.6), 3);
    EXPECT_EQ(RoundToPixel(-2.6), -3);
  }
  std::fesetround(saved);
}

struct TFitCase {
  int32_t BitmapWidth;
  int32_t BitmapHeight;
  int32_t AreaWidth;
  int32_t AreaHeight;
  TPixelSize Expected;
};

// The scale is the smaller of the two area-to-bitmap ratios. For 600x200 into 800x500,
// 800/600=1.333 beats 500/200=2.5, giving 800 by 266.67, which rounds to 267. Smaller bitmaps are
// enlarged the same way.
TEST(FitSize, KeepsTheAspectAndEnlargesWithoutLimit) {
  const TFitCase cases[] = {
      {600, 200, 800, 500, {800, 267}},
      {300, 100, 800, 500, {800, 267}},
      {900, 280, 1017, 706, {1017, 316}},
      {2, 1, 5, 10, {5, 2}},  // 2.5 rounds to 2
      {100, 1000, 800, 500, {50, 500}},
      {800, 500, 800, 500, {800, 500}},
      {1, 1, kMax, kMax, {kMax, kMax}},
      {kMax, 1, kMax, kMax, {kMax, 1}},
  };
  for (const TFitCase& c : cases) {
    const TPixelSize fitted = FitSize(c.BitmapWidth, c.BitmapHeight, c.AreaWidth, c.AreaHeight);
    EXPECT_EQ(fitted.Width, c.Expected.Width) << c.BitmapWidth << "x" << c.BitmapHeight;
    EXPECT_EQ(fitted.Height, c.Expected.Height) << c.BitmapWidth << "x" << c.BitmapHeight;
  }
}

// A zero or negative side in either the bitmap or the area gives 0x0, never a division by zero or
// a negative size.
TEST(FitSize, EmptyBitmapsAndAreasGiveAnEmptyPicture) {
  const TFitCase cases[] = {
      {0, 100, 800, 500, {0, 0}}, {100, 0, 800, 500, {0, 0}}, {0, 0, 800, 500, {0, 0}},
      {0, 0, 0, 0, {0, 0}},       {600, 200, 0, 0, {0, 0}},   {600, 200, 800, 0, {0, 0}},
      {-5, 10, 800, 500, {0, 0}}, {600, 200, -800, -500, {0, 0}},
  };
  for (const TFitCase& c : cases) {
    const TPixelSize fitted = FitSize(c.BitmapWidth, c.BitmapHeight, c.AreaWidth, c.AreaHeight);
    EXPECT_EQ(fitted.Width, c.Expected.Width) << c.BitmapWidth << "x" << c.BitmapHeight;
    EXPECT_EQ(fitted.Height, c.Expected.Height) << c.BitmapWidth << "x" << c.BitmapHeight;
  }
}

struct TZoomedCase {
  int32_t BitmapWidth;
  int32_t BitmapHeight;
  double Zoom;
  TPixelSize Expected;
};

// Each side is multiplied by the zoom and then rounded. For 5x7 at 0.5 that gives 2.5 and 3.5,
// which become 2 and 4 by ties-to-even. kMax*3 saturates, and a zero or negative zoom gives 0x0.
TEST(ZoomedSize, ScalesTheOwnSizeAndRounds) {
  const TZoomedCase cases[] = {
      {600, 200, 1.0, {600, 200}}, {600, 200, 1.1, {660, 220}}, {600, 200, 0.9, {540, 180}},
      {300, 100, 3.0, {900, 300}}, {5, 7, 0.5, {2, 4}},         {0, 0, 2.0, {0, 0}},
      {kMax, 1, 3.0, {kMax, 3}},   {600, 200, 0.0, {0, 0}},     {600, 200, -1.0, {0, 0}},
  };
  for (const TZoomedCase& c : cases) {
    const TPixelSize zoomed = ZoomedSize(c.BitmapWidth, c.BitmapHeight, c.Zoom);
    EXPECT_EQ(zoomed.Width, c.Expected.Width) << c.Zoom;
    EXPECT_EQ(zoomed.Height, c.Expected.Height) << c.Zoom;
  }
}

// Any positive delta multiplies by 1.1, and zero or negative deltas divide by 1.1, so a zero delta
// zooms out.
TEST(WheelZoom, UpZoomsInAndEverythingElseZoomsOut) {
  EXPECT_DOUBLE_EQ(WheelZoom(1.0, 120), 1.1);
  EXPECT_DOUBLE_EQ(WheelZoom(1.0, 1), 1.1);
  EXPECT_DOUBLE_EQ(WheelZoom(1.0, -120), 1.0 / 1.1);
  EXPECT_DOUBLE_EQ(WheelZoom(1.0, 0), 1.0 / 1.1);
  EXPECT_DOUBLE_EQ(WheelZoom(1.0, kMin), 1.0 / 1.1);
}

struct TZoomCase {
  const char* Name;
  double OldZoom;
  double NewZoom;
  int32_t PanX, PanY, PointX, PointY;
  double ExpectedZoom;
  int32_t ExpectedPanX, ExpectedPanY;
};

TEST(ZoomAboutPoint, MovesThePanByTheFractionOfItsDistanceToThePoint) {
  const TZoomCase cases[] = {
      {"plus about the centre", 1.0, 1.0 * kZoomInFactor, 0, 0, 400, 250, 1.1, 40, 25},
      {"minus about the centre", 1.0, 1.0 * kZoomOutFactor, 0, 0, 400, 250, 0.9, -40, -25},
      {"wheel up at the mouse", 1.0, WheelZoom(1.0, 120), 0, 0, 200, 100, 1.1, 20, 10},
      {"wheel up from a pan", 1.0, WheelZoom(1.0, 120), -100, 0, 300, 100, 1.1, -60, 10},
      {"at the top limit the pan stays", 3.0, 3.0 * 1.1, -123, -45, 400, 250, 3.0, -123, -45},
      {"at the bottom limit the pan stays", 0.5, 0.5 * 0.9, -123, -45, 400, 250, 0.5, -123, -45},
      {"exactly the limits stay", 2.0, 3.0, 0, 0, 100, 0, 3.0, 50, 0},
      {"held to the bottom limit", 0.55, 0.55 * 0.9, 0, 0, 550, 0, 0.5, -50, 0},
      {"held to the top limit", 2.5, 2.5 * 1.3, 0, 0, 500, 0, 3.0, 100, 0},
      {"far pans saturate upward", 0.5, 3.0, kMin, 0, kMax, 0, 3.0, kMax, 0},
      {"far pans saturate downward", 0.5, 3.0, kMax, 0, kMin, 0, 3.0, kMin, 0},
  };
  for (const TZoomCase& c : cases) {
    const TZoomPan result = ZoomAboutPoint(c.OldZoom, c.NewZoom, c.PanX, c.PanY, c.PointX, c.PointY);
    EXPECT_DOUBLE_EQ(result.Zoom, c.ExpectedZoom) << c.Name;
    EXPECT_EQ(result.PanX, c.ExpectedPanX) << c.Name;
    EXPECT_EQ(result.PanY, c.ExpectedPanY) << c.Name;
  }
}

// An old zoom of 0 makes the ratio infinite. Since point - pan is positive on both axes, both pans
// saturate at kMax instead of faulting.
TEST(ZoomAboutPoint, NoOldZoomDoesNotFault) {
  const TZoomPan result = ZoomAboutPoint(0.0, 1.0, -10, 10, 400, 250);
  EXPECT_DOUBLE_EQ(result.Zoom, 1.0);
  EXPECT_EQ(result.PanX, kMax);
  EXPECT_EQ(result.PanY, kMax);
}

// Repeats one kind of zoom step from 1.0 and answers the zoom after each step.
template <typename TStep>
std::vector<double> ZoomSteps(int count, TStep nextZoom) {
  std::vector<double> zooms;
  double zoom = 1.0;
  for (int i = 0; i < count; ++i) {
    zoom = ZoomAboutPoint(zoom, nextZoom(zoom), 0, 0, 400, 250).Zoom;
    zooms.push_back(zoom);
  }
  return zooms;
}

// 1.1^11 is about 2.853, still below 3, and the twelfth product, about 3.138, clamps to 3.0. 0.9^6
// is about 0.531 and the seventh, 0.478, clamps to 0.5. (1/1.1)^7 is about 0.513, and the eighth
// clamps to 0.5.
TEST(ZoomAboutPoint, StepsFromOneReachTheLimits) {
  const std::vector<double> plus = ZoomSteps(12, [](double z) { return z * kZoomInFactor; });
  EXPECT_NEAR(plus[10], 2.853, 0.001);
  EXPECT_EQ(plus[11], 3.0);

  const std::vector<double> minus = ZoomSteps(7, [](double z) { return z * kZoomOutFactor; });
  EXPECT_GT(minus[5], 0.5);
  EXPECT_EQ(minus[6], 0.5);

  const std::vector<double> wheelDown = ZoomSteps(8, [](double z) { return WheelZoom(z, -120); });
  EXPECT_GT(wheelDown[6], 0.5);
  EXPECT_EQ(wheelDown[7], 0.5);
}

// 1.1*0.9 is 0.99, so a minus step after a plus step does not return to 1.0.
TEST(ZoomAboutPoint, PlusThenMinusIsNotTheWayBack) {
  const double zoom = ZoomAboutPoint(ZoomAboutPoint(1.0, 1.1, 0, 0, 0, 0).Zoom, 1.1 * 0.9, 0, 0, 0, 0).Zoom;
  EXPECT_DOUBLE_EQ(zoom, 0.99);
}

struct TCentreCase {
  int32_t Width, Height;
  TPoint32 Expected;
};

// Integer halving truncates toward zero, so -5 gives -2.
TEST(AreaCentre, HalvesTruncate) {
  const TCentreCase cases[] = {
      {800, 500, {400, 250}}, {1017, 706, {508, 353}}, {5, 3, {2, 1}}, {0, 0, {0, 0}}, {-5, -3, {-2, -1}},
  };
  for (const TCentreCase& c : cases) {
    const TPoint32 centre = AreaCentre(c.Width, c.Height);
    EXPECT_EQ(centre.X, c.Expected.X) << c.Width;
    EXPECT_EQ(centre.Y, c.Expected.Y) << c.Height;
  }
}

// The result is the pan plus the second argument minus the third: 0+50-200=-150 and
// -100+300-250=-50.
TEST(PanByDrag, AddsTheMoveAndSaturates) {
  EXPECT_EQ(PanByDrag(0, 50, 200), -150);
  EXPECT_EQ(PanByDrag(-100, 300, 250), -50);
  EXPECT_EQ(PanByDrag(kMin, kMin, kMax), kMin);
  EXPECT_EQ(PanByDrag(kMax, kMax, kMin), kMax);
}

struct TClampCase {
  const char* Name;
  int32_t PanX, PanY;
  TPixelSize Zoomed;
  int32_t AreaWidth, AreaHeight;
  int32_t ExpectedX, ExpectedY;
};

// On each axis, a picture no larger than the area gets pan 0. A larger one keeps its pan within
// area minus zoomed size up to 0, e.g. 800-900=-100.
TEST(ClampPanAfterDraw, PinsSmallPicturesAndLeavesNoGapForLargeOnes) {
  const TClampCase cases[] = {
      {"after plus", 40, 25, {660, 220}, 800, 500, 0, 0},
      {"after minus", -40, -25, {540, 180}, 800, 500, 0, 0},
      {"drag past the right end", -150, 0, {900, 300}, 800, 500, -100, 0},
      {"drag to the right", 30, 0, {900, 300}, 800, 500, 0, 0},
      {"within range stays", -50, -20, {900, 600}, 800, 500, -50, -20},
      {"far end exactly at the edge", -100, -100, {900, 600}, 800, 500, -100, -100},
      {"as large as the area", -10, -10, {800, 500}, 800, 500, 0, 0},
      {"smaller picture far out", -5000, -5000, {600, 200}, 800, 500, 0, 0},
      {"far out with a saturated size", kMin, kMin, {kMax, kMax}, 800, 500, 800 - kMax, 500 - kMax},
      {"far right with a saturated size", kMax, kMax, {kMax, kMax}, 800, 500, 0, 0},
      {"empty picture", kMin, kMax, {0, 0}, 0, 0, 0, 0},
  };
  for (const TClampCase& c : cases) {
    int32_t panX = c.PanX;
    int32_t panY = c.PanY;
    ClampPanAfterDraw(panX, panY, c.Zoomed, c.AreaWidth, c.AreaHeight);
    EXPECT_EQ(panX, c.ExpectedX) << c.Name;
    EXPECT_EQ(panY, c.ExpectedY) << c.Name;
  }
}

// 300x100 at 3.0 is 900x300. A drag from 250 to 400 gives -150, past the -100 limit. A height of
// 300 under 500 pins y to 0.
TEST(ClampPanAfterDraw, AnOvershootingDragIsDrawnThenClamped) {
  const TPixelSize zoomed = ZoomedSize(300, 100, 3.0);
  int32_t panX = PanByDrag(0, 250, 400);
  int32_t panY = PanByDrag(0, 100, 100);
  EXPECT_EQ(panX, -150);  // where this frame draws the strip
  ClampPanAfterDraw(panX, panY, zoomed, 800, 500);
  EXPECT_EQ(panX, -100);  // where the next move starts
  EXPECT_EQ(panY, 0);
}

struct TInsectLeftCase {
  int32_t Row, ClientWidth, ImageHeight;
  int32_t Expected;
};

// The result is row times client width over image height, computed in 64 bits and truncated toward
// zero: 150*1017/300=508.5 gives 508, and -1017/300 gives -3. An image height of 0 gives 0.
TEST(InsectLeft, CrawlsAcrossTheClientWidthRowByRow) {
  const TInsectLeftCase cases[] = {
      {0, 1017, 300, 0},
      {1, 1017, 300, 3},
      {150, 1017, 300, 508},
      {299, 1017, 300, 1013},
      {0, 1017, 1, 0},
      {0, 1017, 0, 0},
      {kMax - 1, kMax, kMax, kMax - 1},  // needs the 64-bit product
      {1, -1017, 300, -3},
  };
  for (const TInsectLeftCase& c : cases) {
    EXPECT_EQ(InsectLeft(c.Row, c.ClientWidth, c.ImageHeight), c.Expected) << c.Row << "/" << c.ImageHeight;
  }
}

// The result is client height times ratio, rounded ties-to-even, plus 10: 869*706/869=706 gives
// 716. kMax*2 saturates, and adding 10 keeps it at kMax.
TEST(InsectTop, TenPixelsBelowTheImageArea) {
  EXPECT_EQ(InsectTop(869, 706.0 / 869.0), 716);
  EXPECT_EQ(InsectTop(800, 637.0 / 800.0), 647);
  EXPECT_EQ(InsectTop(0, 0.0), 10);
  EXPECT_EQ(InsectTop(5, 0.5), 12);  // 12.5 goes to the even neighbour
  EXPECT_EQ(InsectTop(kMax, 2.0), kMax);
}

}  // namespace
