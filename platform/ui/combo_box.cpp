/*
 * Keeps a combo box's items, selection and text in fields that hold even before the widget exists,
 * and copies them into the GTK widget when it is made or changed. Each change the program makes
 * raises FProgramChange while it lasts, so UserChanged ignores the "changed" signals it causes.
 * Only the remaining signals count as the user's, and they update the fields and run OnChange.
 * Changes to the item list arrive through the TStrings callback set in the constructor.
 */
#include "platform/ui/combo_box.h"

#include "platform/runtime/exception.h"
#include "platform/ui/event_guard.h"
#include "platform/ui/property_reader.h"

#include <gtk/gtk.h>

namespace {

// Counts one change made by the program for as long as it lives.
class TProgramChange {
public:
  // A counter rather than a flag stays correct if guarded changes nest.
  explicit TProgramChange(int& counter) : FCounter(counter) { ++FCounter; }
  ~TProgramChange() { --FCounter; }
  TProgramChange(const TProgramChange&) = delete;
  TProgramChange& operator=(const TProgramChange&) = delete;

private:
  int& FCounter;
};

GtkEntry* EntryOf(GtkWidget* combo) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(combo));
  // gtk_combo_box_new_text has no entry child, so a pick-only combo answers null here and callers
  // skip the entry text.
  return (child != nullptr && GTK_IS_ENTRY(child)) ? GTK_ENTRY(child) : nullptr;
}

}  // namespace

TComboBox::TComboBox(TComponent* owner) : TControl(owner) {
  FItems.SetOnChange([this](TStrings::TChange change, int index) { ItemsChanged(change, index); });
}

GtkWidget* TComboBox::CreateWidget() {
  TProgramChange programChange(FProgramChange);
  GtkWidget* combo = FReadOnly ? gtk_combo_box_new_text() : gtk_combo_box_entry_new_text();
  for (int i = 0; i < FItems.Count(); ++i) gtk_combo_box_append_text(GTK_COMBO_BOX(combo), FItems[i].c_str());
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), FItemIndex);
  if (GtkEntry* entry = EntryOf(combo)) gtk_entry_set_text(entry, FText.c_str());
  ConnectSignal(combo, "changed", G_CALLBACK(OnChanged));
  return combo;
}

void TComboBox::ItemsChanged(TStrings::TChange change, int index) {
  TProgramChange programChange(FProgramChange);
  GtkWidget* combo = ExistingWidget();
  if (change == TStrings::TChange::Added) {
    if (combo != nullptr) gtk_combo_box_append_text(GTK_COMBO_BOX(combo), FItems[index].c_str());
    return;
  }
  // Any change other than an addition resets the selection to none and rebuilds the toolkit list
  // from scratch, as an index kept from before may now point at another item.
  FItemIndex = -1;
  if (combo == nullptr) return;
  gtk_list_store_clear(GTK_LIST_STORE(gtk_combo_box_get_model(GTK_COMBO_BOX(combo))));
  for (int i = 0; i < FItems.Count(); ++i) gtk_combo_box_append_text(GTK_COMBO_BOX(combo), FItems[i].c_str());
}

void TComboBox::SetItemIndex(int index) {
  // -1 is allowed and clears the selection but keeps FText, so an editable box still shows its
  // typed text.
  if (index < -1 || index >= FItems.Count()) {
    throw Exception("List index (" + std::to_string(index) + ") out of bounds");
  }
  TProgramChange programChange(FProgramChange);
  FItemIndex = index;
  if (index >= 0) FText = FItems[index];
  GtkWidget* combo = ExistingWidget();
  if (combo == nullptr) return;
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), index);
  if (GtkEntry* entry = EntryOf(combo)) gtk_entry_set_text(entry, FText.c_str());
}

std::string TComboBox::Text() const {
  if (FReadOnly) return FItemIndex >= 0 ? FItems[FItemIndex] : std::string();
  return FText;
}

void TComboBox::SetText(const std::string& text) {
  int found = -1;
  // Stops at the first match, so with duplicate items the lowest index is selected.
  for (int i = 0; i < FItems.Count() && found < 0; ++i) {
    if (FItems[i] == text) found = i;
  }
  TProgramChange programChange(FProgramChange);
  FItemIndex = found;
  FText = (FReadOnly && found < 0) ? std::string() : text;
  GtkWidget* combo = ExistingWidget();
  if (combo == nullptr) return;
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), found);
  if (GtkEntry* entry = EntryOf(combo)) gtk_entry_set_text(entry, FText.c_str());
}

void TComboBox::SetReadOnly(bool readOnly) {
  if (readOnly == FReadOnly) return;
  FReadOnly = readOnly;
  // A pick-only box shows nothing when no item is selected, so a typed text is dropped here.
  if (FReadOnly && FItemIndex < 0) FText.clear();
  // The two kinds are different widgets in the toolkit.
  RecreateWidget();
}

void TComboBox::UserChanged() {
  GtkWidget* combo = ExistingWidget();
  if (FProgramChange > 0 || combo == nullptr) return;
  // Reads the selection back from the widget; with an entry, FText takes whatever was typed, which
  // may match no item while FItemIndex is -1.
  FItemIndex = gtk_combo_box_get_active(GTK_COMBO_BOX(combo));
  if (GtkEntry* entry = EntryOf(combo)) {
    FText = gtk_entry_get_text(entry);
  } else {
    FText = FItemIndex >= 0 ? FItems[FItemIndex] : std::string();
  }
  RunGuarded([&] {
    if (FOnChange) FOnChange(this);
  });
}

void TComboBox::OnChanged(GtkWidget*, gpointer self) { static_cast<TComboBox*>(self)->UserChanged(); }

bool TComboBox::ReadProperty(const TPropertyReader& reader) {
  if (reader.Is("Text")) {
    SetText(reader.String());
  } else if (reader.Is("Items.Strings")) {
    FItems.Assign(reader.Strings());
  } else if (reader.Is("ItemIndex")) {
    SetItemIndex(reader.Integer());
  } else if (reader.Is("ItemHeight")) {
    SetItemHeight(reader.Integer());
  } else if (reader.Is("ReadOnly")) {
    SetReadOnly(reader.Boolean());
  } else if (reader.Is("OnChange")) {
    SetOnChange(reader.Handler<TNotifyEvent>());
  } else {
    return TControl::ReadProperty(reader);
  }
  return true;
}
