// The transparent image control, which has no window of its own. Its picture is drawn
// into the parent's window as part of the parent's drawing, after the controls drawn
// there, and into every image control with a window that it lies over, after that
// control drew itself. A move repaints the rectangle it leaves and the one it takes,
// both plain rectangles, where a shaped window would have the toolkit repaint what
// its outline uncovers, run by run. An input-only window shaped like the opaque
// pixels takes the mouse there, as a shaped window would.
//
// The picture is copied through a clip mask of its opaque pixels, as a shaped window
// shows it, not blended by its alpha: the toolkit's alpha drawing does not blend at
// every depth (on an 8-bit PseudoColor screen, drawn into a window's off-screen
// buffer, its clear pixels come out black), and a plain copy needs nothing read back
// from the window it is drawn into.
#include "platform/ui/image.h"

#include "platform/ui/form.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace {

// The picture as a shaped window showed it, in the format of `widget`'s window (for a
// windowless control, its parent's): a 24-bit picture as it is, a 32-bit one drawn
// over the window's background colour by the toolkit's own blend, on the server. That
// blend, into a pixmap made for the window, gives at every depth the colours the
// picture always had; only its drawing into the window itself went wrong. The caller
// owns the pixmap; only the opaque pixels are ever drawn from it.
GdkPixmap* ShownPicture(GtkWidget* widget, const TBitmap& bitmap, int width, int height) {
  GdkPixmap* shown = gdk_pixmap_new(gtk_widget_get_window(widget), width, height, -1);
  GdkGC* gc = gdk_gc_new(shown);
  if (bitmap.PixelFormat() == TPixelFormat::pf24bit) {
    gdk_draw_rgb_image(shown, gc, 0, 0, width, height, GDK_RGB_DITHER_NONE, bitmap.ScanLine(0),
                       static_cast<gint>(bitmap.RowStride()));
  } else {
    gdk_gc_set_rgb_fg_color(gc, &gtk_widget_get_style(widget)->bg[GTK_STATE_NORMAL]);
    gdk_draw_rectangle(shown, gc, TRUE, 0, 0, width, height);
    // gdk-pixbuf only reads these pixels while drawing; the data stays the bitmap's.
    GdkPixbuf* view = gdk_pixbuf_new_from_data(const_cast<guchar*>(bitmap.ScanLine(0)), GDK_COLORSPACE_RGB, TRUE, 8,
                                               width, height, static_cast<int>(bitmap.RowStride()), nullptr, nullptr);
    gdk_draw_pixbuf(shown, nullptr, view, 0, 0, 0, 0, width, height, GDK_RGB_DITHER_NONE, 0, 0);
    g_object_unref(view);
  }
  g_object_unref(gc);
  return shown;
}

}  // namespace

void TImage::CreateEventWindow(GtkWidget* widget) {
  if (FEventWindow != nullptr) return;
  GtkAllocation area;
  gtk_widget_get_allocation(widget, &area);
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.wclass = GDK_INPUT_ONLY;
  attributes.x = area.x;
  attributes.y = area.y;
  attributes.width = std::max(area.width, 1);
  attributes.height = std::max(area.height, 1);
  attributes.event_mask = gtk_widget_get_events(widget);
  FEventWindow = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes, GDK_WA_X | GDK_WA_Y);
  gdk_window_set_user_data(FEventWindow, widget);
  FOverlayArea = Rect(area.x, area.y, area.x + area.width, area.y + area.height);
  if (gtk_widget_get_mapped(widget)) gdk_window_show(FEventWindow);
}

void TImage::DestroyEventWindow() {
  if (FEventWindow == nullptr) return;
  gdk_window_set_user_data(FEventWindow, nullptr);
  gdk_window_destroy(FEventWindow);
  FEventWindow = nullptr;
}

void TImage::UpdateOverlay() {
  GtkWidget* widget = ExistingWidget();
  if (widget == nullptr || !gtk_widget_get_realized(widget)) return;
  GtkAllocation area;
  gtk_widget_get_allocation(widget, &area);
  FShapeWidth = area.width;
  FShapeHeight = area.height;
  const TBitmap& bitmap = FPicture.Bitmap();
  const int width = std::min(bitmap.Width(), Width());
  const int height = std::min(bitmap.Height(), Height());
  const TGObjectRef<GdkPixmap> mask(OpaqueMask(gtk_widget_get_window(widget)), TGObjectRef<GdkPixmap>::TTake::Adopt);
  FShownGc.Reset();
  FShown.Reset();
  if (width > 0 && height > 0) {
    FShown = TGObjectRef<GdkPixmap>(ShownPicture(widget, bitmap, width, height), TGObjectRef<GdkPixmap>::TTake::Adopt);
    FShownGc = TGObjectRef<GdkGC>(gdk_gc_new(FShown.Get()), TGObjectRef<GdkGC>::TTake::Adopt);
    gdk_gc_set_clip_mask(FShownGc.Get(), mask.Get());
    // A copy from a pixmap has nothing hidden to report.
    gdk_gc_set_exposures(FShownGc.Get(), FALSE);
  }
  if (FEventWindow != nullptr) gdk_window_input_shape_combine_mask(FEventWindow, mask.Get(), 0, 0);
  InvalidateOverlay(area);
}

void TImage::MoveOverlay(const GdkRectangle& area) {
  const GdkRectangle before{FOverlayArea.Left, FOverlayArea.Top, FOverlayArea.Right - FOverlayArea.Left,
                            FOverlayArea.Bottom - FOverlayArea.Top};
  FOverlayArea = Rect(area.x, area.y, area.x + area.width, area.y + area.height);
  if (FEventWindow != nullptr) {
    gdk_window_move_resize(FEventWindow, area.x, area.y, std::max(area.width, 1), std::max(area.height, 1));
  }
  if (area.width != FShapeWidth || area.height != FShapeHeight) UpdateOverlay();
  // The toolkit repaints both rectangles in the parent's window; windows of other
  // controls beneath them are repainted here.
  if (OverliesWindows(before)) InvalidateOverlay(before);
  if (OverliesWindows(area)) InvalidateOverlay(area);
}

bool TImage::OverliesWindows(const GdkRectangle& area) const {
  TForm* parent = Parent();
  if (parent == nullptr) return false;
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* control = parent->Controls(i);
    if (control == this) continue;
    // A control without a widget is not shown.
    GtkWidget* widget = control->ExistingWidget();
    if (widget == nullptr || !gtk_widget_get_has_window(widget) || !gtk_widget_get_mapped(widget)) continue;
    GtkAllocation at;
    gtk_widget_get_allocation(widget, &at);
    GdkRectangle common;
    if (gdk_rectangle_intersect(&area, &at, &common)) return true;
  }
  return false;
}

// Repaints `area` of the parent's window and of the windows of other controls there.
void TImage::InvalidateOverlay(const GdkRectangle& area) {
  GtkWidget* widget = ExistingWidget();
  if (widget == nullptr || !gtk_widget_get_realized(widget) || area.width <= 0 || area.height <= 0) return;
  gdk_window_invalidate_rect(gtk_widget_get_window(widget), &area, TRUE);
}

bool TImage::IsShownOverlay() const {
  GtkWidget* widget = ExistingWidget();
  return widget != nullptr && !gtk_widget_get_has_window(widget) && gtk_widget_get_mapped(widget) && FShown;
}

// Every window of the form has the toolkit's default visual, so FShown, made for the
// parent's window, copies into each of them.
void TImage::DrawOverlay(GdkDrawable* target, const GdkRectangle& area, int originX, int originY) const {
  if (!FShown) return;
  int width = 0;
  int height = 0;
  gdk_drawable_get_size(FShown.Get(), &width, &height);
  const GdkRectangle picture{originX, originY, width, height};
  GdkRectangle drawn;
  if (!gdk_rectangle_intersect(&area, &picture, &drawn)) return;
  gdk_gc_set_clip_origin(FShownGc.Get(), originX, originY);
  gdk_draw_drawable(target, FShownGc.Get(), FShown.Get(), drawn.x - originX, drawn.y - originY, drawn.x, drawn.y,
                    drawn.width, drawn.height);
}

void TImage::DrawOverlaysAbove(GtkWidget* widget, const GdkRectangle& area) {
  TForm* parent = Parent();
  if (parent == nullptr) return;
  GtkAllocation mine;
  gtk_widget_get_allocation(widget, &mine);
  for (int i = 0; i < parent->ControlCount(); ++i) {
    const auto* overlay = dynamic_cast<const TImage*>(parent->Controls(i));
    if (overlay == nullptr || overlay == this || !overlay->IsShownOverlay()) continue;
    GtkAllocation at;
    gtk_widget_get_allocation(overlay->ExistingWidget(), &at);
    overlay->DrawOverlay(gtk_widget_get_window(widget), area, at.x - mine.x, at.y - mine.y);
  }
}

void TImage::OnMapChanged(GtkWidget* widget, gpointer self) {
  auto* image = static_cast<TImage*>(self);
  if (gtk_widget_get_has_window(widget)) return;
  if (image->FEventWindow != nullptr) {
    if (gtk_widget_get_mapped(widget)) {
      gdk_window_show(image->FEventWindow);
    } else {
      gdk_window_hide(image->FEventWindow);
    }
  }
  GtkAllocation area;
  gtk_widget_get_allocation(widget, &area);
  image->InvalidateOverlay(area);
}
