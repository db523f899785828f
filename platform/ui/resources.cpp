/*
 * Copies a bundled GResource's bytes into a string and releases the GBytes afterwards; a lookup
 * error is discarded and reported only as no value.
 */
#include "platform/ui/resources.h"

#include <gio/gio.h>

std::optional<std::string> FindProgramResource(std::string_view name) {
  std::string path = std::string(kResourcePrefix) + std::string(name);
  GBytes* bytes = g_resources_lookup_data(path.c_str(), G_RESOURCE_LOOKUP_FLAGS_NONE, nullptr);
  if (bytes == nullptr) return std::nullopt;
  gsize size = 0;
  const char* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string result(data != nullptr ? data : "", size);
  g_bytes_unref(bytes);
  return result;
}
