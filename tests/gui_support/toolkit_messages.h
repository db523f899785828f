#pragma once

#include <string>
#include <vector>

namespace GuiTest {

// Collects the critical and warning messages that GLib, GObject, GDK, GTK and Pango
// log in this process while the object lives (instead of printing them); the
// previous handlers come back when it goes.
class TToolkitMessages {
public:
  TToolkitMessages();
  ~TToolkitMessages();
  TToolkitMessages(const TToolkitMessages&) = delete;
  TToolkitMessages& operator=(const TToolkitMessages&) = delete;

  // Each message as "<domain>: <text>", in the order logged.
  const std::vector<std::string>& Messages() const { return FMessages; }

private:
  std::vector<std::string> FMessages;
  std::vector<unsigned> FHandlers;
};

}  // namespace GuiTest
