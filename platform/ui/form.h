#pragma once

#include "platform/ui/component.h"
#include "platform/ui/control.h"
#include "platform/ui/published.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;

// What closing a form does: nothing, hide it, free it, or minimise it. For the main
// form every action but caNone ends the application's event loop.
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* sender, TCloseAction& action)>;

// A method of `object` as an event handler: MethodOf(this, &TForm1::FormShow).
template <class TOwner, class... TArgs>
std::function<void(TArgs...)> MethodOf(TOwner* object, void (TOwner::*method)(TArgs...)) {
  return [object, method](TArgs... args) { (object->*method)(std::forward<TArgs>(args)...); };
}

// A top-level window whose client area holds controls at fixed positions. The window
// keeps the size it is given (by the program or the user) even when controls reach
// past its edges. Event handlers run inside the application's exception guard.
class TForm : public TComponent {
public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(std::string caption);

  // Position of the window on the screen and the size of its client area, which is
  // the whole window (it has no menu or border of its own).
  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FClientWidth; }
  int32_t Height() const { return FClientHeight; }
  int32_t ClientWidth() const { return FClientWidth; }
  int32_t ClientHeight() const { return FClientHeight; }
  void SetLeft(int32_t left);
  void SetTop(int32_t top);
  void SetWidth(int32_t width) { SetClientSize(width, FClientHeight); }
  void SetHeight(int32_t height) { SetClientSize(FClientWidth, height); }
  void SetClientWidth(int32_t width) { SetClientSize(width, FClientHeight); }
  void SetClientHeight(int32_t height) { SetClientSize(FClientWidth, height); }
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

  // The native window: the GtkWindow widget, created when needed. Its GdkWindow
  // (gtk_widget_get_window) is null until the window is realised, which Show does.
  GtkWidget* Handle();
  // The GtkFixed that holds the controls.
  GtkWidget* ClientArea();

  bool Visible() const { return FVisible; }
  // Makes the widgets of the visible controls (the first time), runs OnShow, then
  // shows the window at its position and size.
  void Show();
  void Hide();
  // Asks the form to close as the window's close button does: OnClose decides the
  // action (caHide unless the handler changes it).
  void Close();
  // Whether the window is the active window of the display.
  bool Active() const;

  void SetOnCreate(TNotifyEvent handler) { FOnCreate = std::move(handler); }
  void SetOnShow(TNotifyEvent handler) { FOnShow = std::move(handler); }
  // Runs each time the window becomes the active window.
  void SetOnActivate(TNotifyEvent handler) { FOnActivate = std::move(handler); }
  // Runs on every change of the client size, the first allocation included. It runs
  // inside the toolkit's layout pass: the error dialog for an exception that leaves
  // it appears once the pass is over (TApplication::ShowException).
  void SetOnResize(TNotifyEvent handler) { FOnResize = std::move(handler); }
  void SetOnClose(TCloseEvent handler) { FOnClose = std::move(handler); }

  // The controls placed on the client area, in the order they were placed.
  int ControlCount() const { return static_cast<int>(FControls.size()); }
  TControl* Controls(int index) const { return FControls.at(static_cast<size_t>(index)); }

  // Fills the form from the stored description of its class: see
  // TApplication::CreateForm, which calls this and then DoCreate.
  void LoadFromDescription(const TFormClassInfo& classInfo);
  // Runs OnCreate inside the exception guard.
  void DoCreate();

  bool ReadProperty(const TPropertyReader& reader) override;

  // For TControl: keeping the list of placed controls and the focus chain.
  void InsertControl(TControl* control);
  void RemoveControl(TControl* control);
  // Orders the keyboard focus chain by the controls' tab orders; a control without
  // a widget yet is left out until it has one.
  void UpdateFocusChain();
  // Whether the controls' widgets are made as they are placed or shown: from the
  // form's first Show on.
  bool ControlWidgetsMade() const { return FControlWidgetsMade; }
  // Tells every control that the controls now stand in new places: after each size
  // allocation of the client area, and after a control moved without one.
  void ControlsPlaced();

private:
  void SetClientSize(int32_t width, int32_t height);
  void MakeControlWidgets();
  void ClientAllocated(int32_t width, int32_t height);
  void Activated();
  bool CloseRequested();

  static void OnFixedSizeAllocate(GtkWidget* widget, void* allocation, gpointer self);
  static void OnIsActive(GObject* window, GParamSpec* spec, gpointer self);
  static int OnDeleteEvent(GtkWidget* widget, void* event, gpointer self);
  static int OnConfigureEvent(GtkWidget* widget, void* event, gpointer self);

  std::string FCaption;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FClientWidth = 0;
  int32_t FClientHeight = 0;
  bool FVisible = false;
  bool FControlWidgetsMade = false;
  // The client size of the last allocation, -1 before the first.
  int32_t FAllocatedWidth = -1;
  int32_t FAllocatedHeight = -1;
  GtkWidget* FWindow = nullptr;
  GtkWidget* FFixed = nullptr;
  std::vector<TControl*> FControls;
  TNotifyEvent FOnCreate;
  TNotifyEvent FOnShow;
  TNotifyEvent FOnActivate;
  TNotifyEvent FOnResize;
  TCloseEvent FOnClose;
};
