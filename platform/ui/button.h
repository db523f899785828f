#pragma once

#include "platform/ui/control.h"

#include <string>

// A push button.
class TButton : public TControl {
public:
  explicit TButton(TComponent* owner) : TControl(owner) {}

  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string caption);
  // Runs when the button is pressed, by the user or by Click.
  void SetOnClick(TNotifyEvent handler) { FOnClick = std::move(handler); }
  // Presses the button as the user does; a disabled button does nothing.
  void Click();

  bool ReadProperty(const TPropertyReader& reader) override;

protected:
  GtkWidget* CreateWidget() override;

private:
  static void OnClicked(GtkWidget* widget, gpointer self);

  std::string FCaption;
  TNotifyEvent FOnClick;
};
