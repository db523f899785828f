#pragma once

#include "platform/ui/control.h"
#include "platform/ui/strings.h"

// A multi-line text pane showing its lines, with scroll bars when they do not fit.
class TMemo : public TControl {
public:
  explicit TMemo(TComponent* owner);

  // The pane's lines; adding one shows it at the end at once. A line keeps its bytes
  // as given; the pane shows each byte that is not part of valid UTF-8 as U+FFFD.
  TStrings& Lines() { return FLines; }
  const TStrings& Lines() const { return FLines; }

  // The text the widget holds: the lines joined by line feeds, as shown.
  std::string WidgetText();

  bool ReadProperty(const TPropertyReader& reader) override;

protected:
  GtkWidget* CreateWidget() override;

private:
  void LinesChanged(TStrings::TChange change, int index);

  TStrings FLines;
  GtkWidget* FTextView = nullptr;  // inside the widget, which owns it
};
