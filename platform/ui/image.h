#pragma once

#include "platform/ui/control.h"
#include "platform/ui/graphics.h"

#include <vector>

// An image control: shows its picture at the picture's own size from the control's
// top-left corner, cut off at the control's bounds; the rest shows the window's
// background. It lies beneath the form's other controls: it has a window of its own,
// which would hide the controls drawn on the form's window (buttons, lists), so it
// leaves out of its window the parts such controls overlap. It reports mouse
// presses, moves, releases and wheel turns.
class TImage : public TControl {
public:
  explicit TImage(TComponent* owner);

  // The picture; every change to it is shown at the next redraw, which it queues.
  TPicture& Picture() { return FPicture; }

  // Transparent: only the picture's opaque pixels (alpha of 128 or more) are part of
  // the control; whatever lies beneath shows through the rest. Off by default.
  bool Transparent() const { return FTransparent; }
  void SetTransparent(bool transparent);

  void SetOnMouseDown(TMouseEvent handler) { FOnMouseDown = std::move(handler); }
  void SetOnMouseMove(TMouseMoveEvent handler) { FOnMouseMove = std::move(handler); }
  void SetOnMouseUp(TMouseEvent handler) { FOnMouseUp = std::move(handler); }
  void SetOnMouseWheel(TMouseWheelEvent handler) { FOnMouseWheel = std::move(handler); }

  bool ReadProperty(const TPropertyReader& reader) override;

  void ClientAreaLaidOut() override;

protected:
  GtkWidget* CreateWidget() override;

private:
  // The window's shape, in the control's own pixels, when it is not the whole
  // control: the control's size and the parts left out.
  struct TOpaqueShape {
    int Width = 0;
    int Height = 0;
    std::vector<TRect> LeftOut;
  };

  void PictureChanged();
  void UpdateShape();
  // An opaque control's shape: all of it but what the form's plain controls overlap.
  // Changes the window only when that shape changed, unless `always`.
  void LeaveOverlappedPartsOut(bool always);
  void Draw(GtkWidget* widget, const void* exposeEvent);

  static int OnExpose(GtkWidget* widget, void* event, gpointer self);
  static void OnRealize(GtkWidget* widget, gpointer self);
  static void OnSizeAllocate(GtkWidget* widget, void* allocation, gpointer self);
  static int OnButtonPress(GtkWidget* widget, void* event, gpointer self);
  static int OnButtonRelease(GtkWidget* widget, void* event, gpointer self);
  static int OnMotion(GtkWidget* widget, void* event, gpointer self);
  static int OnScroll(GtkWidget* widget, void* event, gpointer self);

  TPicture FPicture;
  bool FTransparent = false;
  // The allocation size the window's shape was last made for.
  int FShapeWidth = -1;
  int FShapeHeight = -1;
  // The shape last given to an opaque control's window; no parts left out: none.
  TOpaqueShape FOpaqueShape;
  TMouseEvent FOnMouseDown;
  TMouseMoveEvent FOnMouseMove;
  TMouseEvent FOnMouseUp;
  TMouseWheelEvent FOnMouseWheel;
};
