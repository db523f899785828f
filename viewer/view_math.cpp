#include "viewer/view_math.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int64_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int64_t kInt32Max = std::numeric_limits<int32_t>::max();

// The nearest integer as a double, an exact half to the even neighbour, whatever the
// FPU's rounding mode. floor is exact, and so is value - floor for every finite
// double: beyond 2^52 a double has no fraction left. NaN and infinities come back
// as NaN or themselves.
double RoundHalfEven(double value) {
  double whole = std::floor(value);
  const double fraction = value - whole;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) {
    whole += 1.0;
  }
  return whole;
}

// One axis of the clamp after a zoomed draw; see ClampPanAfterDraw. Formed in 64 bits
// so that a pan far out plus a saturated size cannot overflow.
int32_t ClampPanAxis(int32_t pan, int32_t size, int32_t area) {
  int64_t clamped = pan;
  if (pan > 0) {
    clamped = 0;
  } else if (int64_t{area} > int64_t{pan} + size) {
    clamped = int64_t{area} - size;
  }
  if (area >= size) {
    clamped = 0;
  }
  return SaturateToInt32(clamped);
}

// One pan coordinate after a zoom step of fraction k about `point`. Formed in double
// (point - pan and its multiple can exceed the 32-bit range) and saturated once, so a
// far pan moves by its full change before it is held. A NaN change (0 x infinity)
// leaves the pan as it was.
int32_t ZoomPanAxis(int32_t pan, int32_t point, double k) {
  const double change = RoundHalfEven((static_cast<double>(point) - pan) * k);
  if (std::isnan(change)) {
    return pan;
  }
  return RoundToPixel(pan + change);
}

int32_t NonNegative(int32_t value) { return std::max(value, int32_t{0}); }

}  // namespace

int32_t SaturateToInt32(int64_t value) { return static_cast<int32_t>(std::clamp(value, kInt32Min, kInt32Max)); }

int32_t RoundToPixel(double value) {
  if (std::isnan(value)) {
    return 0;
  }
  const double whole = RoundHalfEven(value);
  if (whole <= static_cast<double>(kInt32Min)) {
    return static_cast<int32_t>(kInt32Min);
  }
  if (whole >= static_cast<double>(kInt32Max)) {
    return static_cast<int32_t>(kInt32Max);
  }
  return static_cast<int32_t>(whole);
}

TPixelSize FitSize(int32_t bitmapWidth, int32_t bitmapHeight, int32_t areaWidth, int32_t areaHeight) {
  if (bitmapWidth <= 0 || bitmapHeight <= 0) {
    return {0, 0};
  }
  const double heightScale = static_cast<double>(NonNegative(areaHeight)) / bitmapHeight;
  const double widthScale = static_cast<double>(NonNegative(areaWidth)) / bitmapWidth;
  const double scale = widthScale < heightScale ? widthScale : heightScale;
  return {RoundToPixel(bitmapWidth * scale), RoundToPixel(bitmapHeight * scale)};
}

TPixelSize ZoomedSize(int32_t bitmapWidth, int32_t bitmapHeight, double zoom) {
  return {NonNegative(RoundToPixel(NonNegative(bitmapWidth) * zoom)),
          NonNegative(RoundToPixel(NonNegative(bitmapHeight) * zoom))};
}

double WheelZoom(double zoom, int32_t wheelDelta) {
  return wheelDelta > 0 ? zoom * kWheelZoomFactor : zoom / kWheelZoomFactor;
}

TZoomPan ZoomAboutPoint(double oldZoom, double newZoom, int32_t panX, int32_t panY, int32_t pointX,
                        int32_t pointY) {
  double zoom = newZoom;
  if (zoom < kMinZoom) {
    zoom = kMinZoom;
  }
  if (zoom > kMaxZoom) {
    zoom = kMaxZoom;
  }
  const double k = zoom / oldZoom - 1.0;
  return {zoom, ZoomPanAxis(panX, pointX, k), ZoomPanAxis(panY, pointY, k)};
}

TPoint32 AreaCentre(int32_t areaWidth, int32_t areaHeight) { return {areaWidth / 2, areaHeight / 2}; }

int32_t PanByDrag(int32_t pan, int32_t mouse, int32_t lastMouse) {
  return SaturateToInt32(int64_t{pan} + mouse - lastMouse);
}

void ClampPanAfterDraw(int32_t& panX, int32_t& panY, TPixelSize zoomed, int32_t areaWidth, int32_t areaHeight) {
  panX = ClampPanAxis(panX, zoomed.Width, areaWidth);
  panY = ClampPanAxis(panY, zoomed.Height, areaHeight);
}

int32_t InsectLeft(int32_t row, int32_t clientWidth, int32_t imageHeight) {
  if (imageHeight <= 0) {
    return 0;
  }
  return SaturateToInt32(int64_t{row} * clientWidth / imageHeight);
}

int32_t InsectTop(int32_t clientHeight, double imageAreaRatio) {
  return RoundToPixel(clientHeight * imageAreaRatio + 10.0);
}
