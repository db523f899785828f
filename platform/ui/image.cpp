#include "platform/ui/image.h"

#include "platform/ui/event_guard.h"
#include "platform/ui/form.h"
#include "platform/ui/property_reader.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

TShiftState ShiftStateOf(guint state) {
  TShiftState shift = 0;
  if (state & GDK_SHIFT_MASK) shift |= ssShift;
  if (state & GDK_CONTROL_MASK) shift |= ssCtrl;
  if (state & GDK_MOD1_MASK) shift |= ssAlt;
  if (state & GDK_BUTTON1_MASK) shift |= ssLeft;
  if (state & GDK_BUTTON2_MASK) shift |= ssMiddle;
  if (state & GDK_BUTTON3_MASK) shift |= ssRight;
  return shift;
}

TShiftState ShiftStateOfButton(guint button) {
  switch (button) {
    case 1: return ssLeft;
    case 2: return ssMiddle;
    case 3: return ssRight;
    default: return 0;
  }
}

TMouseButton MouseButtonOf(guint button) {
  switch (button) {
    case 2: return TMouseButton::mbMiddle;
    case 3: return TMouseButton::mbRight;
    case 8: return TMouseButton::mbExtra1;
    case 9: return TMouseButton::mbExtra2;
    default: return TMouseButton::mbLeft;
  }
}

// Whether `visual` keeps a pixel as 0x00RRGGBB in 32 bits.
bool IsXrgb32(GdkVisual* visual) {
  if (gdk_visual_get_visual_type(visual) != GDK_VISUAL_TRUE_COLOR || gdk_visual_get_depth(visual) != 24) return false;
  guint32 red = 0, green = 0, blue = 0;
  gdk_visual_get_red_pixel_details(visual, &red, nullptr, nullptr);
  gdk_visual_get_green_pixel_details(visual, &green, nullptr, nullptr);
  gdk_visual_get_blue_pixel_details(visual, &blue, nullptr, nullptr);
  return red == 0xFF0000 && green == 0x00FF00 && blue == 0x0000FF;
}

// A pointer coordinate in whole pixels of the control.
int32_t PixelOf(gdouble coordinate) { return static_cast<int32_t>(std::floor(coordinate)); }

// Whether `image` keeps a pixel in one 32-bit word of the machine's byte order.
bool HoldsHostWords(GdkImage* image) {
  return gdk_image_get_bytes_per_pixel(image) == 4 &&
         gdk_image_get_byte_order(image) == (G_BYTE_ORDER == G_LITTLE_ENDIAN ? GDK_LSB_FIRST : GDK_MSB_FIRST);
}

// Set on a display whose X server was seen not to read this process's shared memory.
constexpr char kSharedFramesUnseenKey[] = "qb-shared-frames-unseen";

bool SharedFramesSeen(GdkDisplay* display) {
  return g_object_get_data(G_OBJECT(display), kSharedFramesUnseenKey) == nullptr;
}

void MarkSharedFramesUnseen(GdkDisplay* display) {
  g_object_set_data(G_OBJECT(display), kSharedFramesUnseenKey, GINT_TO_POINTER(1));
}

// X errors that arrive while this object lives are recorded instead of ending the
// program (GDK's error trap). Pop answers the code of an error recorded (0: none); it
// belongs after a round trip, which brings the server's answer to every request made
// before it.
class TErrorTrap {
public:
  TErrorTrap() { gdk_error_trap_push(); }
  ~TErrorTrap() {
    if (!FPopped) gdk_error_trap_pop();
  }
  TErrorTrap(const TErrorTrap&) = delete;
  TErrorTrap& operator=(const TErrorTrap&) = delete;

  int Pop() {
    FPopped = true;
    return gdk_error_trap_pop();
  }

private:
  bool FPopped = false;
};

// Whether the X server reads the pixels of `frame`, a shared image in host words on
// `drawable`'s visual, from this process's segment. A server in another IPC namespace
// (a program in a container, the server on its host) looks the segment's number up in
// its own namespace, and where a segment of that number lives there, its attach
// succeeds on that one: a put from a frame larger than that segment then fails
// (BadValue), and from a smaller one shows that segment's bytes. So the frame's last
// pixel is set to each of two colours in turn, put into a 1 x 1 pixmap and read back,
// with X errors trapped; reading is a round trip, so any error of the put has arrived
// by then. The server has read the frame when this returns.
bool ServerReadsFrame(GdkImage* frame, GdkDrawable* drawable) {
  constexpr uint32_t kProbeColours[] = {0x5AC33C, 0xA53CC3};
  const int lastX = gdk_image_get_width(frame) - 1;
  const int lastY = gdk_image_get_height(frame) - 1;
  auto* lastPixel = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(gdk_image_get_pixels(frame)) +
                                                static_cast<size_t>(lastY) * gdk_image_get_bytes_per_line(frame)) +
                    lastX;
  TGObjectRef<GdkPixmap> target(gdk_pixmap_new(drawable, 1, 1, -1), TGObjectRef<GdkPixmap>::TTake::Adopt);
  TGObjectRef<GdkGC> gc(gdk_gc_new(target.Get()), TGObjectRef<GdkGC>::TTake::Adopt);
  TErrorTrap trap;
  bool readBack = true;
  for (const uint32_t colour : kProbeColours) {
    *lastPixel = colour;
    gdk_draw_image(target.Get(), gc.Get(), frame, lastX, lastY, 0, 0, 1, 1);
    TGObjectRef<GdkImage> shown(gdk_drawable_get_image(target.Get(), 0, 0, 1, 1), TGObjectRef<GdkImage>::TTake::Adopt);
    readBack = readBack && shown && (gdk_image_get_pixel(shown.Get(), 0, 0) & 0xFFFFFF) == colour;
  }
  return trap.Pop() == 0 && readBack;
}

}  // namespace

TImage::TImage(TComponent* owner) : TControl(owner) {
  SetTabOrder(-1);
  FPicture.SetOnChange([this] { PictureChanged(); });
}

GtkWidget* TImage::CreateWidget() {
  GtkWidget* area = gtk_drawing_area_new();
  // Each frame is drawn once, straight to the window: the picture covers what it
  // covers and the rest is cleared to the background, so nothing flickers.
  gtk_widget_set_double_buffered(area, FALSE);
  if (FTransparent) gtk_widget_set_has_window(area, FALSE);
  gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                  GDK_SCROLL_MASK | GDK_EXPOSURE_MASK);
  ConnectSignal(area, "expose-event", G_CALLBACK(OnExpose));
  ConnectSignal(area, "realize", G_CALLBACK(OnRealize));
  ConnectSignal(area, "size-allocate", G_CALLBACK(OnSizeAllocate));
  ConnectSignal(area, "unrealize", G_CALLBACK(OnUnrealize));
  ConnectSignal(area, "map", G_CALLBACK(OnMapChanged));
  ConnectSignal(area, "unmap", G_CALLBACK(OnMapChanged));
  ConnectSignal(area, "button-press-event", G_CALLBACK(OnButtonPress));
  ConnectSignal(area, "button-release-event", G_CALLBACK(OnButtonRelease));
  ConnectSignal(area, "motion-notify-event", G_CALLBACK(OnMotion));
  ConnectSignal(area, "scroll-event", G_CALLBACK(OnScroll));
  return area;
}

TImage::~TImage() { DestroyEventWindow(); }

void TImage::SetTransparent(bool transparent) {
  if (transparent == FTransparent) return;
  FTransparent = transparent;
  // With or without a window of its own: a new widget.
  DestroyEventWindow();
  RecreateWidget();
}

void TImage::PictureChanged() {
  GtkWidget* widget = ExistingWidget();
  if (widget == nullptr) return;
  if (FTransparent) UpdateShape();
  gtk_widget_queue_draw(widget);
}

void TImage::UpdateShape() {
  GtkWidget* widget = ExistingWidget();
  if (widget == nullptr || !gtk_widget_get_realized(widget)) return;
  if (!gtk_widget_get_has_window(widget)) {
    UpdateOverlay();
    return;
  }
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!FTransparent) {
    LeaveOverlappedPartsOut(true);
    return;
  }
  GtkAllocation area;
  gtk_widget_get_allocation(widget, &area);
  FShapeWidth = area.width;
  FShapeHeight = area.height;
  GdkPixmap* mask = OpaqueMask(window);
  gdk_window_shape_combine_mask(window, mask, 0, 0);
  g_object_unref(mask);
}

GdkPixmap* TImage::OpaqueMask(GdkDrawable* drawable) const {
  const TBitmap& bitmap = FPicture.Bitmap();
  const int maskWidth = std::max(Width(), 1);
  const int maskHeight = std::max(Height(), 1);
  GdkPixmap* mask = gdk_pixmap_new(drawable, maskWidth, maskHeight, 1);
  GdkGC* gc = gdk_gc_new(mask);
  GdkColor clear{};
  clear.pixel = 0;
  gdk_gc_set_foreground(gc, &clear);
  gdk_draw_rectangle(mask, gc, TRUE, 0, 0, maskWidth, maskHeight);
  GdkColor opaque{};
  opaque.pixel = 1;
  gdk_gc_set_foreground(gc, &opaque);
  const int width = std::min(bitmap.Width(), maskWidth);
  const int height = std::min(bitmap.Height(), maskHeight);
  if (bitmap.PixelFormat() == TPixelFormat::pf24bit) {
    if (width > 0 && height > 0) gdk_draw_rectangle(mask, gc, TRUE, 0, 0, width, height);
  } else {
    for (int y = 0; y < height; ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      int x = 0;
      while (x < width) {
        while (x < width && row[x * 4 + 3] < kOpaqueAlpha) ++x;
        int runStart = x;
        while (x < width && row[x * 4 + 3] >= kOpaqueAlpha) ++x;
        if (x > runStart) gdk_draw_rectangle(mask, gc, TRUE, runStart, y, x - runStart, 1);
      }
    }
  }
  g_object_unref(gc);
  return mask;
}

void TImage::ClientAreaLaidOut() {
  if (!FTransparent) LeaveOverlappedPartsOut(false);
}

void TImage::LeaveOverlappedPartsOut(bool always) {
  GtkWidget* widget = ExistingWidget();
  if (widget == nullptr || !gtk_widget_get_realized(widget) || Parent() == nullptr) return;
  GtkAllocation own;
  gtk_widget_get_allocation(widget, &own);
  const GdkRectangle whole{0, 0, own.width, own.height};
  TOpaqueShape shape{own.width, own.height, {}};
  // Controls without a window of their own draw on the window beneath this one, in
  // the same coordinates when they share the parent widget. Image controls are left
  // alone: they stack among themselves.
  for (int i = 0; i < Parent()->ControlCount(); ++i) {
    TControl* control = Parent()->Controls(i);
    GtkWidget* other = dynamic_cast<TImage*>(control) != nullptr ? nullptr : control->ExistingWidget();
    if (other == nullptr || !gtk_widget_get_visible(other) || gtk_widget_get_has_window(other) ||
        gtk_widget_get_parent(other) != gtk_widget_get_parent(widget)) {
      continue;
    }
    GtkAllocation area;
    gtk_widget_get_allocation(other, &area);
    const GdkRectangle placed{area.x - own.x, area.y - own.y, area.width, area.height};
    GdkRectangle overlap;
    if (gdk_rectangle_intersect(&whole, &placed, &overlap)) {
      shape.LeftOut.push_back(Rect(overlap.x, overlap.y, overlap.x + overlap.width, overlap.y + overlap.height));
    }
  }
  const auto sameRect = [](const TRect& a, const TRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  };
  const bool unchanged =
      shape.LeftOut.empty() ? FOpaqueShape.LeftOut.empty()
                            : shape.Width == FOpaqueShape.Width && shape.Height == FOpaqueShape.Height &&
                                  std::equal(shape.LeftOut.begin(), shape.LeftOut.end(), FOpaqueShape.LeftOut.begin(),
                                             FOpaqueShape.LeftOut.end(), sameRect);
  if (unchanged && !always) return;
  FOpaqueShape = std::move(shape);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (FOpaqueShape.LeftOut.empty()) {
    gdk_window_shape_combine_region(window, nullptr, 0, 0);
    return;
  }
  GdkRegion* region = gdk_region_rectangle(&whole);
  for (const TRect& part : FOpaqueShape.LeftOut) {
    const GdkRectangle hole{part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top};
    GdkRegion* holeRegion = gdk_region_rectangle(&hole);
    gdk_region_subtract(region, holeRegion);
    gdk_region_destroy(holeRegion);
  }
  gdk_window_shape_combine_region(window, region, 0, 0);
  gdk_region_destroy(region);
}

void TImage::Draw(GtkWidget* widget, const void* exposeEvent) {
  const auto* expose = static_cast<const GdkEventExpose*>(exposeEvent);
  GdkWindow* window = gtk_widget_get_window(widget);
  const TBitmap& bitmap = FPicture.Bitmap();
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation at;
    gtk_widget_get_allocation(widget, &at);
    DrawOverlay(window, expose->area, at.x, at.y);
    return;
  }

  GdkRectangle pictureArea{0, 0, bitmap.Width(), bitmap.Height()};
  GdkRectangle drawn;
  if (bitmap.Width() > 0 && bitmap.Height() > 0 && gdk_rectangle_intersect(&expose->area, &pictureArea, &drawn)) {
    if (bitmap.PixelFormat() == TPixelFormat::pf24bit) {
      DrawOpaque(widget, drawn.x, drawn.y, drawn.width, drawn.height);
    } else {
      // gdk-pixbuf only reads these pixels while drawing; the data stays the bitmap's.
      auto* first = const_cast<guchar*>(bitmap.ScanLine(drawn.y) + static_cast<size_t>(drawn.x) * 4);
      GdkPixbuf* view = gdk_pixbuf_new_from_data(first, GDK_COLORSPACE_RGB, TRUE, 8, drawn.width, drawn.height,
                                                 static_cast<int>(bitmap.RowStride()), nullptr, nullptr);
      if (!FTransparent) gdk_window_clear_area(window, drawn.x, drawn.y, drawn.width, drawn.height);
      gdk_draw_pixbuf(window, nullptr, view, 0, 0, drawn.x, drawn.y, drawn.width, drawn.height, GDK_RGB_DITHER_NONE,
                      0, 0);
      g_object_unref(view);
    }
  }

  // What the picture does not cover shows the background.
  GdkRegion* rest = gdk_region_copy(expose->region);
  if (bitmap.Width() > 0 && bitmap.Height() > 0) {
    GdkRegion* picture = gdk_region_rectangle(&pictureArea);
    gdk_region_subtract(rest, picture);
    gdk_region_destroy(picture);
  }
  GdkRectangle* rectangles = nullptr;
  gint count = 0;
  gdk_region_get_rectangles(rest, &rectangles, &count);
  for (gint i = 0; i < count; ++i) {
    gdk_window_clear_area(window, rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
  }
  g_free(rectangles);
  gdk_region_destroy(rest);

  DrawOverlaysAbove(widget, expose->area);
}

// The pixels of a 24-bit picture in (x, y, width, height), which lies inside it. On
// the usual visual (32 bits a pixel, 8 each of red, green and blue in the machine's
// byte order) the rows are converted here into a frame of the display's format that
// lives as long as the control, and sent with one image put; elsewhere GdkRGB draws
// them. No X error of a shared frame's put ends the program.
void TImage::DrawOpaque(GtkWidget* widget, int x, int y, int width, int height) {
  GdkWindow* window = gtk_widget_get_window(widget);
  GdkGC* gc = gtk_widget_get_style(widget)->fg_gc[GTK_STATE_NORMAL];
  const TBitmap& bitmap = FPicture.Bitmap();
  if (!IsXrgb32(gdk_drawable_get_visual(window)) || !FrameFits(window, width, height)) {
    gdk_draw_rgb_image(window, gc, x, y, width, height, GDK_RGB_DITHER_NONE,
                       bitmap.ScanLine(y) + static_cast<size_t>(x) * 3, static_cast<gint>(bitmap.RowStride()));
    return;
  }
  GdkImage* frame = FFrame.Get();
  auto* pixels = static_cast<uint8_t*>(gdk_image_get_pixels(frame));
  const size_t frameStride = gdk_image_get_bytes_per_line(frame);
  for (int row = 0; row < height; ++row) {
    const uint8_t* from = bitmap.ScanLine(y + row) + static_cast<size_t>(x) * 3;
    auto* to = reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(row) * frameStride);
    for (int column = 0; column < width; ++column, from += 3) {
      to[column] = (uint32_t{from[0]} << 16) | (uint32_t{from[1]} << 8) | from[2];
    }
  }
  if (gdk_image_get_image_type(frame) != GDK_IMAGE_SHARED) {
    gdk_draw_image(window, gc, frame, 0, 0, x, y, width, height);
    return;
  }
  // The server reads a shared frame after the put returns. The round trip that ends
  // the trap brings any error of the put, and lets the next draw write the frame at
  // once.
  GdkDisplay* display = gdk_drawable_get_display(window);
  TErrorTrap trap;
  gdk_draw_image(window, gc, frame, 0, 0, x, y, width, height);
  gdk_display_sync(display);
  if (trap.Pop() == 0) return;
  // Refused after all: this frame, and every later one, goes over the connection.
  MarkSharedFramesUnseen(display);
  FFrame.Reset();
  DrawOpaque(widget, x, y, width, height);
}

// Makes FFrame an image of at least width x height on `window`'s visual in 32-bit
// words of the machine's byte order; answers false, with no frame, where there is no
// such image (no shared memory on the display). The server has read the old one.
//
// A new frame is a shared image, kept when the X server is seen to read it from this
// process's memory (ServerReadsFrame; GDK itself traps the errors of the attach, and
// then gives no image). Where the server reads another segment instead, the display is
// marked, and this frame and every later new one, of every control on it, is an image
// in this process's memory whose puts carry the pixels over the connection: the cause
// lies between this process and the server, so every frame would meet it, and GdkRGB
// is no way out, as its own shared scratch images meet the same foreign segments. A
// shared frame that passed is kept; should a later put of it fail all the same,
// DrawOpaque marks the display too.
bool TImage::FrameFits(GdkWindow* window, int width, int height) {
  GdkVisual* visual = gdk_drawable_get_visual(window);
  GdkImage* frame = FFrame.Get();
  if (frame != nullptr && gdk_image_get_visual(frame) == visual && gdk_image_get_width(frame) >= width &&
      gdk_image_get_height(frame) >= height) {
    return true;
  }
  if (frame != nullptr) {
    width = std::max(width, gdk_image_get_width(frame));
    height = std::max(height, gdk_image_get_height(frame));
  }
  FFrame.Reset();
  GdkDisplay* display = gdk_drawable_get_display(window);
  if (SharedFramesSeen(display)) {
    FFrame = TGObjectRef<GdkImage>(gdk_image_new(GDK_IMAGE_SHARED, visual, width, height),
                                   TGObjectRef<GdkImage>::TTake::Adopt);
    if (FFrame && HoldsHostWords(FFrame.Get()) && !ServerReadsFrame(FFrame.Get(), window)) {
      MarkSharedFramesUnseen(display);
      FFrame.Reset();
    }
  }
  if (!SharedFramesSeen(display)) {
    FFrame = TGObjectRef<GdkImage>(gdk_image_new(GDK_IMAGE_NORMAL, visual, width, height),
                                   TGObjectRef<GdkImage>::TTake::Adopt);
  }
  if (FFrame && HoldsHostWords(FFrame.Get())) return true;
  FFrame.Reset();
  return false;
}

int TImage::OnExpose(GtkWidget* widget, void* event, gpointer self) {
  RunGuarded([&] { static_cast<TImage*>(self)->Draw(widget, event); });
  return TRUE;
}

void TImage::OnRealize(GtkWidget* widget, gpointer self) {
  auto* image = static_cast<TImage*>(self);
  if (!gtk_widget_get_has_window(widget)) {
    image->CreateEventWindow(widget);
    image->UpdateOverlay();
    return;
  }
  image->UpdateShape();
  if (image->FTransparent) gdk_window_raise(gtk_widget_get_window(widget));
}

void TImage::OnUnrealize(GtkWidget*, gpointer self) { static_cast<TImage*>(self)->DestroyEventWindow(); }

void TImage::OnSizeAllocate(GtkWidget* widget, void* allocation, gpointer self) {
  auto* image = static_cast<TImage*>(self);
  const auto* area = static_cast<const GtkAllocation*>(allocation);
  if (!gtk_widget_get_has_window(widget)) {
    image->MoveOverlay(*area);
    return;
  }
  // The mask lies in the control's own coordinates: a move alone (the progress
  // picture steps once per row) keeps it.
  if (image->FTransparent && (area->width != image->FShapeWidth || area->height != image->FShapeHeight)) {
    image->UpdateShape();
  }
}

int TImage::OnButtonPress(GtkWidget*, void* event, gpointer self) {
  const auto* button = static_cast<const GdkEventButton*>(event);
  // A double or triple click also arrives as single presses; those are reported.
  if (button->type != GDK_BUTTON_PRESS) return TRUE;
  auto* image = static_cast<TImage*>(self);
  RunGuarded([&] {
    if (image->FOnMouseDown) {
      image->FOnMouseDown(image, MouseButtonOf(button->button),
                          ShiftStateOf(button->state) | ShiftStateOfButton(button->button), PixelOf(button->x),
                          PixelOf(button->y));
    }
  });
  return TRUE;
}

int TImage::OnButtonRelease(GtkWidget*, void* event, gpointer self) {
  const auto* button = static_cast<const GdkEventButton*>(event);
  auto* image = static_cast<TImage*>(self);
  RunGuarded([&] {
    if (image->FOnMouseUp) {
      image->FOnMouseUp(image, MouseButtonOf(button->button), ShiftStateOf(button->state), PixelOf(button->x),
                        PixelOf(button->y));
    }
  });
  return TRUE;
}

int TImage::OnMotion(GtkWidget*, void* event, gpointer self) {
  const auto* motion = static_cast<const GdkEventMotion*>(event);
  auto* image = static_cast<TImage*>(self);
  RunGuarded([&] {
    if (image->FOnMouseMove) {
      image->FOnMouseMove(image, ShiftStateOf(motion->state), PixelOf(motion->x), PixelOf(motion->y));
    }
  });
  return TRUE;
}

int TImage::OnScroll(GtkWidget*, void* event, gpointer self) {
  const auto* scroll = static_cast<const GdkEventScroll*>(event);
  int32_t delta = 0;
  if (scroll->direction == GDK_SCROLL_UP) delta = 120;
  if (scroll->direction == GDK_SCROLL_DOWN) delta = -120;
  if (delta == 0) return FALSE;
  auto* image = static_cast<TImage*>(self);
  RunGuarded([&] {
    bool handled = false;
    if (image->FOnMouseWheel) {
      image->FOnMouseWheel(image, ShiftStateOf(scroll->state), delta, TPoint{PixelOf(scroll->x), PixelOf(scroll->y)},
                           handled);
    }
  });
  return TRUE;
}

bool TImage::ReadProperty(const TPropertyReader& reader) {
  if (reader.Is("Transparent")) {
    SetTransparent(reader.Boolean());
  } else if (reader.Is("OnMouseDown")) {
    SetOnMouseDown(reader.Handler<TMouseEvent>());
  } else if (reader.Is("OnMouseMove")) {
    SetOnMouseMove(reader.Handler<TMouseMoveEvent>());
  } else if (reader.Is("OnMouseUp")) {
    SetOnMouseUp(reader.Handler<TMouseEvent>());
  } else if (reader.Is("OnMouseWheel")) {
    SetOnMouseWheel(reader.Handler<TMouseWheelEvent>());
  } else {
    return TControl::ReadProperty(reader);
  }
  return true;
}
