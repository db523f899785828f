#include "viewer/form1.h"

#include "platform/runtime/std_out.h"

void TForm1::FormResize(TObject*) {
  WriteLn("form resize");
  UpdateLayout();
  if (FLastClientWidth == 0 || ClientWidth() != FLastClientWidth) RedrawZoomedImage();
  FLastClientWidth = ClientWidth();
}

void TForm1::ResetAndReloadComic() {}

void TForm1::FitImageToView() {}

void TForm1::RedrawZoomedImage() {}

void TForm1::Image1MouseWheel(TObject*, TShiftState, int32_t, TPoint, bool&) {}

void TForm1::ZoomImage(double) {}

void TForm1::zoomInClick(TObject*) {}

void TForm1::zoomOutClick(TObject*) {}

void TForm1::Image1MouseDown(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {}

void TForm1::Image1MouseMove(TObject*, TShiftState, int32_t, int32_t) {}

void TForm1::Image1MouseUp(TObject*, TMouseButton, TShiftState, int32_t, int32_t) {}
