#pragma once

#include "platform/ui/control.h"
#include "platform/ui/strings.h"

#include <string>

// A drop-down list. By default the user may also type a text into it; made
// read-only it becomes pick-only: the user can only choose one of its items.
class TComboBox : public TControl {
public:
  explicit TComboBox(TComponent* owner);

  TStrings& Items() { return FItems; }
  const TStrings& Items() const { return FItems; }

  // The selected item, -1 for none. Setting it selects the item without running
  // OnChange; raises Exception for an index outside -1 .. Count - 1.
  int ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int index);

  // The text shown: the typed text, or the selected item's text.
  std::string Text() const;
  // Shows `text`, selecting the first item equal to it (or none); a pick-only list
  // can only show one of its items and shows none for another text.
  void SetText(const std::string& text);

  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool readOnly);

  // The height of one item in pixels; 0 leaves it to the toolkit, which always
  // decides it here.
  int ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int height) { FItemHeight = height; }

  // Runs when the user picks an item, never for the program's own changes through
  // this class.
  void SetOnChange(TNotifyEvent handler) { FOnChange = std::move(handler); }

  bool ReadProperty(const TPropertyReader& reader) override;

protected:
  GtkWidget* CreateWidget() override;

private:
  void ItemsChanged(TStrings::TChange change, int index);
  void UserChanged();
  static void OnChanged(GtkWidget* widget, gpointer self);

  TStrings FItems;
  int FItemIndex = -1;
  std::string FText;
  bool FReadOnly = false;
  int FItemHeight = 0;
  // Above 0 while the program itself changes the widget.
  int FProgramChange = 0;
  TNotifyEvent FOnChange;
};
