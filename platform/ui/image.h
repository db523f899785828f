#pragma once

#include "platform/ui/control.h"
#include "platform/ui/gobject_ref.h"
#include "platform/ui/graphics.h"

typedef struct _GdkImage GdkImage;
typedef struct _GdkDrawable GdkDrawable;
typedef struct _GdkDrawable GdkPixmap;
typedef struct _GdkDrawable GdkWindow;
typedef struct _GdkRectangle GdkRectangle;
typedef struct _GdkGC GdkGC;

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
  ~TImage() override;

  // The picture; every change to it is shown at the next redraw, which it queues.
  TPicture& Picture() { return FPicture; }

  // Transparent: only the picture's opaque pixels (alpha of 128 or more) are part of
  // the control, drawn as over the control's background colour; whatever lies
  // beneath shows through the rest, and mouse input there goes to what lies beneath.
  // Off by default. A transparent control has no window of its own: its picture is
  // drawn over the window beneath, the parent's and that of any image control with a
  // window that it lies over, so that moving it repaints two plain rectangles.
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
  // The alpha from which a pixel of a transparent picture counts as opaque.
  static constexpr uint8_t kOpaqueAlpha = 128;

  // The window's shape, in the control's own pixels, when it is not the whole
  // control: the control's size and the parts left out.
  struct TOpaqueShape {
    int Width = 0;
    int Height = 0;
    std::vector<TRect> LeftOut;
  };

  void PictureChanged();
  void UpdateShape();
  GdkPixmap* OpaqueMask(GdkDrawable* drawable) const;
  // The windowless transparent control (image_overlay.cpp).
  void CreateEventWindow(GtkWidget* widget);
  void DestroyEventWindow();
  void UpdateOverlay();
  void MoveOverlay(const GdkRectangle& area);
  void InvalidateOverlay(const GdkRectangle& area);
  bool OverliesWindows(const GdkRectangle& area) const;
  bool IsShownOverlay() const;
  void DrawOverlay(GdkDrawable* target, const GdkRectangle& area, int originX, int originY) const;
  void DrawOverlaysAbove(GtkWidget* widget, const GdkRectangle& area);
  // An opaque control's shape: all of it but what the form's plain controls overlap.
  // Changes the window only when that shape changed, unless `always`.
  void LeaveOverlappedPartsOut(bool always);
  void Draw(GtkWidget* widget, const void* exposeEvent);
  void DrawOpaque(GtkWidget* widget, int x, int y, int width, int height);
  bool FrameFits(GdkWindow* window, int width, int height);

  static int OnExpose(GtkWidget* widget, void* event, gpointer self);
  static void OnRealize(GtkWidget* widget, gpointer self);
  static void OnUnrealize(GtkWidget* widget, gpointer self);
  static void OnSizeAllocate(GtkWidget* widget, void* allocation, gpointer self);
  static void OnMapChanged(GtkWidget* widget, gpointer self);
  static int OnButtonPress(GtkWidget* widget, void* event, gpointer self);
  static int OnButtonRelease(GtkWidget* widget, void* event, gpointer self);
  static int OnMotion(GtkWidget* widget, void* event, gpointer self);
  static int OnScroll(GtkWidget* widget, void* event, gpointer self);

  TPicture FPicture;
  // A 24-bit picture's pixels in the display's format on their way to the screen:
  // made at the first draw, grown when needed, kept for the next; a shared image
  // where the X server reads this process's shared memory, else one the puts send
  // over the connection.
  TGObjectRef<GdkImage> FFrame;
  bool FTransparent = false;
  // The allocation size the window's shape (or the overlay) was last made for.
  int FShapeWidth = -1;
  int FShapeHeight = -1;
  // Windowless and transparent: the picture as drawn, on the server in the parent
  // window's format (opaque pixels made over the background colour; what lies under
  // the clear ones is never shown), the context that draws it through the opaque
  // mask, the input-only window shaped like its opaque pixels, and where it was last
  // drawn (parent coordinates).
  TGObjectRef<GdkPixmap> FShown;
  TGObjectRef<GdkGC> FShownGc;
  GdkWindow* FEventWindow = nullptr;
  TRect FOverlayArea;
  // The shape last given to an opaque control's window; no parts left out: none.
  TOpaqueShape FOpaqueShape;
  TMouseEvent FOnMouseDown;
  TMouseMoveEvent FOnMouseMove;
  TMouseEvent FOnMouseUp;
  TMouseWheelEvent FOnMouseWheel;
};
