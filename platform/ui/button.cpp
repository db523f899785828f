/*
 * Keeps a button's caption and click handler, copies the caption into the GTK button once it
 * exists, and routes the toolkit's "clicked" signal into Click.
 */
#include "platform/ui/button.h"

#include "platform/ui/event_guard.h"
#include "platform/ui/property_reader.h"

#include <gtk/gtk.h>

void TButton::SetCaption(std::string caption) {
  FCaption = std::move(caption);
  if (GtkWidget* widget = ExistingWidget()) gtk_button_set_label(GTK_BUTTON(widget), FCaption.c_str());
}

void TButton::Click() {
  if (!Enabled()) return;
  RunGuarded([&] {
    if (FOnClick) FOnClick(this);
  });
}

GtkWidget* TButton::CreateWidget() {
  GtkWidget* button = gtk_button_new_with_label(FCaption.c_str());
  ConnectSignal(button, "clicked", G_CALLBACK(OnClicked));
  return button;
}

void TButton::OnClicked(GtkWidget*, gpointer self) { static_cast<TButton*>(self)->Click(); }

bool TButton::ReadProperty(const TPropertyReader& reader) {
  if (reader.Is("Caption")) {
    SetCaption(reader.String());
  } else if (reader.Is("OnClick")) {
    SetOnClick(reader.Handler<TNotifyEvent>());
  } else {
    // Properties not named here go to TControl, which handles bounds, Visible, Enabled, TabOrder
    // and then Name.
    return TControl::ReadProperty(reader);
  }
  return true;
}
