/*
 * Routes the critical and warning messages of each domain in kDomains to Collect, which appends
 * "domain: text" to FMessages. The destructor removes each handler by the id g_log_set_handler
 * returned.
 */
#include "tests/gui_support/toolkit_messages.h"

#include <glib.h>

namespace GuiTest {

namespace {

constexpr const char* kDomains[] = {"GLib", "GLib-GObject", "Gdk", "Gtk", "Pango"};

void Collect(const gchar* domain, GLogLevelFlags, const gchar* message, gpointer data) {
  // A null domain or message is recorded as empty text.
  static_cast<std::vector<std::string>*>(data)->push_back(std::string(domain != nullptr ? domain : "") + ": " +
                                                          (message != nullptr ? message : ""));
}

}  // namespace

TToolkitMessages::TToolkitMessages() {
  const auto levels = static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING);
  for (const char* domain : kDomains) FHandlers.push_back(g_log_set_handler(domain, levels, Collect, &FMessages));
}

TToolkitMessages::~TToolkitMessages() {
  // FHandlers holds the ids in kDomains order, so index i pairs each id with the domain it was set
  // for.
  for (size_t i = 0; i < FHandlers.size(); ++i) g_log_remove_handler(kDomains[i], FHandlers[i]);
}

}  // namespace GuiTest
