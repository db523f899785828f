#include "viewer/form1.h"

#include "platform/runtime/std_out.h"
#include "viewer/view_math.h"

// The image area shows either the fitted view (the picture is the strip's fitted
// size, at the area's top-left corner) or the zoomed view (the picture is the whole
// area, black, with the strip drawn at FZoom times its own size at FPanX, FPanY).
// Whichever drew last decides; no flag records it. Coordinates here are image-area
// pixels.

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
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(areaWidth, areaHeight);
  TCanvas& canvas = picture.Canvas();
  canvas.Brush().Color = clBlack;
  canvas.FillRect(Rect(0, 0, areaWidth, areaHeight));
  // The pan is not bounded between redraws: the far corner saturates.
  canvas.StretchDraw(Rect(FPanX, FPanY, SaturateToInt32(int64_t{FPanX} + zoomed.Width),
                          SaturateToInt32(int64_t{FPanY} + zoomed.Height)),
                     *FOriginalBitmap);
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
