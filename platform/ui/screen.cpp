/*
 * Answers the screen's size and density from GDK, falling back to 0 or 96 when no default display
 * is open.
 */
#include "platform/ui/screen.h"

#include <gdk/gdk.h>

#include <cmath>

TScreen Screen;

namespace {

bool MonitorGeometry(GdkRectangle& geometry) {
  // The default display is tested first so that no screen is asked for before a display is open.
  GdkScreen* screen = gdk_display_get_default() != nullptr ? gdk_screen_get_default() : nullptr;
  if (screen == nullptr) return false;
  gdk_screen_get_monitor_geometry(screen, 0, &geometry);
  return true;
}

}  // namespace

int32_t TScreen::Width() const {
  GdkRectangle geometry;
  return MonitorGeometry(geometry) ? geometry.width : 0;
}

int32_t TScreen::Height() const {
  GdkRectangle geometry;
  return MonitorGeometry(geometry) ? geometry.height : 0;
}

int TScreen::PixelsPerInch() const {
  GdkScreen* screen = gdk_display_get_default() != nullptr ? gdk_screen_get_default() : nullptr;
  if (screen == nullptr) return 96;
  int millimetres = gdk_screen_get_width_mm(screen);
  if (millimetres <= 0) return 96;
  // For instance, 1920 pixels across 508 mm gives 1920 * 25.4 / 508 = 96.
  return static_cast<int>(std::lround(gdk_screen_get_width(screen) * 25.4 / millimetres));
}
