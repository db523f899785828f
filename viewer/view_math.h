#pragma once

// The viewer's arithmetic of pixels: rounding to a pixel, the fit of a strip into the
// image area, the zoomed size, a zoom step about a point, the pan clamp after a zoomed
// draw and the progress picture's place. No toolkit here: the window reads its sizes,
// calls these and applies the results.
//
// Coordinates are image-area pixels (origin at the area's top-left corner) unless a
// name says otherwise. Every function is total: no input makes one fail or overflow;
// results beyond the 32-bit range saturate at its ends.

#include <cstdint>

struct TPoint32 {
  int32_t X;
  int32_t Y;
};

struct TPixelSize {
  int32_t Width;
  int32_t Height;
};

struct TZoomPan {
  double Zoom;
  int32_t PanX;
  int32_t PanY;
};

// Zoom limits of the zoomed view, both included, and the steps that reach them.
constexpr double kMinZoom = 0.5;
constexpr double kMaxZoom = 3.0;
constexpr double kWheelZoomFactor = 1.1;
constexpr double kZoomInFactor = 1.1;
constexpr double kZoomOutFactor = 0.9;

// `value` clamped into the 32-bit signed range.
int32_t SaturateToInt32(int64_t value);

// The nearest integer to `value`, an exact half going to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2), independent of the FPU's rounding mode.
// NaN gives 0; values beyond the 32-bit range (infinities included) saturate.
int32_t RoundToPixel(double value);

// The fit of a bitmap of bitmapWidth x bitmapHeight into an area of
// areaWidth x areaHeight: the smaller of the two scales (width to width, height to
// height), with no upper limit, so a small bitmap is enlarged; each side rounded.
// A bitmap with no columns or no rows (or a negative side) fits as 0 x 0. A negative
// area side counts as 0. The result is never negative.
TPixelSize FitSize(int32_t bitmapWidth, int32_t bitmapHeight, int32_t areaWidth, int32_t areaHeight);

// The bitmap's size at `zoom` times its own pixel size, each side rounded. A side of
// 0 or less, or a zoom of 0 or less, gives 0 for that side.
TPixelSize ZoomedSize(int32_t bitmapWidth, int32_t bitmapHeight, double zoom);

// The zoom after one wheel step, before the limits: zoom x 1.1 for a delta above 0,
// otherwise (a delta of 0 included) zoom / 1.1.
double WheelZoom(double zoom, int32_t wheelDelta);

// One zoom step about the point (pointX, pointY). newZoom is first held to the limits
// (below kMinZoom becomes kMinZoom, then above kMaxZoom becomes kMaxZoom; both tests
// strict). With k = zoom / oldZoom - 1, each pan coordinate moves by
// round((point - pan) x k): toward the point when zooming in, away from it when
// zooming out. Returns the held zoom and the new pan, saturated. An oldZoom of 0 or a
// NaN zoom gives saturated or unchanged pans, never a fault.
TZoomPan ZoomAboutPoint(double oldZoom, double newZoom, int32_t panX, int32_t panY, int32_t pointX,
                        int32_t pointY);

// The point a "+" or "-" step zooms about: the area's centre, (W div 2, H div 2),
// the halves truncated toward zero.
TPoint32 AreaCentre(int32_t areaWidth, int32_t areaHeight);

// One pan coordinate moved by a drag from lastMouse to mouse, saturated.
int32_t PanByDrag(int32_t pan, int32_t mouse, int32_t lastMouse);

// The clamp that follows a zoomed draw of a picture of `zoomed` size at (panX, panY)
// in an area of areaWidth x areaHeight; it changes the pan for the next draw only.
// Per axis: a positive pan becomes 0; otherwise, if the picture's far edge falls short
// of the area's (area > pan + size), the pan becomes area - size; then a picture no
// larger than the area is pinned to 0. So a smaller picture sits at the left (top)
// edge and a larger one leaves no gap on either side.
void ClampPanAfterDraw(int32_t& panX, int32_t& panY, TPixelSize zoomed, int32_t areaWidth, int32_t areaHeight);

// The progress picture's left after converting pixel row `row` of an image of
// imageHeight rows: (row x clientWidth) div imageHeight, the product in 64 bits and
// the division truncating toward zero. An imageHeight of 0 or less gives 0.
int32_t InsectLeft(int32_t row, int32_t clientWidth, int32_t imageHeight);

// The progress picture's top: round(clientHeight x imageAreaRatio + 10.0), 10 pixels
// below the image area that the layout placed.
int32_t InsectTop(int32_t clientHeight, double imageAreaRatio);
