#include "viewer/form1.h"

#include "platform/runtime/std_out.h"
#include "viewer/view_math.h"

#include <algorithm>

// The image area shows either the fitted view (the picture is the strip's fitted
// size, at the area's top-left corner) or the zoomed view (the picture is the whole
// area, black, with the strip drawn at FZoom times its own size at FPanX, FPanY).
// Whichever drew last decides; no flag records it. Coordinates here are image-area
// pixels.

namespace {

// The part of the area of areaWidth x areaHeight that a stretched draw into `target`
// sets; an empty rectangle when it sets nothing.
TRect CoveredPart(const TRect& target, int32_t areaWidth, int32_t areaHeight) {
  const TRect covered = Rect(std::max(target.Left, 0), std::max(target.Top, 0), std::min(target.Right, areaWidth),
                             std::min(target.Bottom, areaHeight));
  if (covered.Left >= covered.Right || covered.Top >= covered.Bottom) return TRect{};
  return covered;
}

// Fills with the brush the part of `area` that lies outside `hole` (a part of it, or
// empty): the bands above and below it and the two beside it.
void FillAround(TCanvas& canvas, const TRect& area, const TRect& hole) {
  if (hole.Left >= hole.Right || hole.Top >= hole.Bottom) {
    canvas.FillRect(area);
    return;
  }
  if (hole.Top > area.Top) canvas.FillRect(Rect(area.Left, area.Top, area.Right, hole.Top));
  if (hole.Bottom < area.Bottom) canvas.FillRect(Rect(area.Left, hole.Bottom, area.Right, area.Bottom));
  if (hole.Left > area.Left) canvas.FillRect(Rect(area.Left, hole.Top, hole.Left, hole.Bottom));
  if (hole.Right < area.Right) canvas.FillRect(Rect(hole.Right, hole.Top, area.Right, hole.Bottom));
}

}  // namespace

void TForm1::FormResize(TObject*) {
  WriteLn("form resize");
  UpdateLayout();
  if (FLastClientWidth == 0 || ClientWidth() != FLastClientWidth) RedrawZoomedImage();
  FLastClientWidth = ClientWidth();
}

void TForm1::ResetAndReloadComic() {
  FZoom = 1.0;
  FPanX = 0;
  FPanY = 0;
  UpdateLayout();
  FitImageToView();
}

void TForm1::ShowFitted(const TBitmap& bitmap) {
  const TPixelSize fitted = FitSize(bitmap.Width(), bitmap.Height(), Image1->Width(), Image1->Height());
  TBitmap& picture = Image1->Picture().Bitmap();
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(fitted.Width, fitted.Height);
  picture.Canvas().StretchDraw(Rect(0, 0, fitted.Width, fitted.Height), bitmap);
  Image1->SetLeft(0);
  Image1->SetTop(0);
}

void TForm1::FitImageToView() {
  if (FOriginalBitmap) ShowFitted(*FOriginalBitmap);
}

void TForm1::RedrawZoomedImage() {
  if (!FImageStream || FImageStream->Size() <= 0) return;
  if (!FOriginalBitmap) {
    // No decode nested in a running conversion's event processing: that conversion
    // stores a bitmap when it ends, and later redraws draw from it.
    if (ConversionRunning()) return;
    FImageStream->SetPosition(0);
    DisplayComicImage(*FImageStream, FContentType);
    return;
  }

  const TPixelSize zoomed = ZoomedSize(FOriginalBitmap->Width(), FOriginalBitmap->Height(), FZoom);
  const int32_t areaWidth = Image1->Width();
  const int32_t areaHeight = Image1->Height();
  TBitmap& picture = Image1->Picture().Bitmap();
  // The picture of the previous frame is drawn over; every pixel of it is set below.
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  if (picture.Width() != areaWidth || picture.Height() != areaHeight) picture.SetSize(areaWidth, areaHeight);
  // The pan is not bounded between redraws: the far corner saturates.
  const TRect strip = Rect(FPanX, FPanY, SaturateToInt32(int64_t{FPanX} + zoomed.Width),
                           SaturateToInt32(int64_t{FPanY} + zoomed.Height));
  TCanvas& canvas = picture.Canvas();
  canvas.Brush().Color = clBlack;
  // Black where the strip does not cover the area, then the strip.
  FillAround(canvas, Rect(0, 0, areaWidth, areaHeight), CoveredPart(strip, areaWidth, areaHeight));
  canvas.StretchDraw(strip, *FOriginalBitmap);
  // The clamp serves the next redraw; this one drew at the pan as it was.
  ClampPanAfterDraw(FPanX, FPanY, zoomed, areaWidth, areaHeight);
}

void TForm1::Image1MouseWheel(TObject*, TShiftState, int32_t wheelDelta, TPoint mousePos, bool& handled) {
  const TZoomPan step = ZoomAboutPoint(FZoom, WheelZoom(FZoom, wheelDelta), FPanX, FPanY, mousePos.X, mousePos.Y);
  FZoom = step.Zoom;
  FPanX = step.PanX;
  FPanY = step.PanY;
  RedrawZoomedImage();
  handled = true;
}

void TForm1::ZoomImage(double factor) {
  const TPoint32 centre = AreaCentre(Image1->Width(), Image1->Height());
  const TZoomPan step = ZoomAboutPoint(FZoom, FZoom * factor, FPanX, FPanY, centre.X, centre.Y);
  FZoom = step.Zoom;
  FPanX = step.PanX;
  FPanY = step.PanY;
  RedrawZoomedImage();
}

void TForm1::zoomInClick(TObject*) { ZoomImage(kZoomInFactor); }

void TForm1::zoomOutClick(TObject*) { ZoomImage(kZoomOutFactor); }

void TForm1::Image1MouseDown(TObject*, TMouseButton, TShiftState, int32_t x, int32_t y) {
  FDragging = true;
  FLastMouseX = x;
  FLastMouseY = y;
}

void TForm1::Image1MouseMove(TObject*, TShiftState, int32_t x, int32_t y) {
  if (FDragging) {
    FPanX = PanByDrag(FPanX, x, FLastMouseX);
    FPanY = PanByDrag(FPanY, y, FLastMouseY);
    RedrawZoomedImage();
  }
  FLastMouseX = x;
  FLastMouseY = y;
}

void TForm1::Image1MouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) { FDragging = false; }
