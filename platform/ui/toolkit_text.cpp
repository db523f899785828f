/*
 * Repairs invalid UTF-8 through GLib, copying the result and freeing GLib's string.
 */
#include "platform/ui/toolkit_text.h"

#include <glib.h>

std::string ToolkitText(std::string_view text) {
  gchar* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
  std::string result(valid);
  g_free(valid);
  return result;
}
