#pragma once

#include "platform/ui/component.h"
#include "platform/ui/graphics.h"

#include <glib-object.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

typedef struct _GtkWidget GtkWidget;
class TForm;

enum class TMouseButton { mbLeft, mbRight, mbMiddle, mbExtra1, mbExtra2 };

// Keys and buttons held during a mouse event, as a set of these bits.
using TShiftState = uint32_t;
constexpr TShiftState ssShift = 1u << 0;
constexpr TShiftState ssAlt = 1u << 1;
constexpr TShiftState ssCtrl = 1u << 2;
constexpr TShiftState ssLeft = 1u << 3;
constexpr TShiftState ssRight = 1u << 4;
constexpr TShiftState ssMiddle = 1u << 5;

using TNotifyEvent = std::function<void(TObject* sender)>;
// x, y: the pointer in the control's own coordinates.
using TMouseEvent = std::function<void(TObject* sender, TMouseButton button, TShiftState shift, int32_t x, int32_t y)>;
using TMouseMoveEvent = std::function<void(TObject* sender, TShiftState shift, int32_t x, int32_t y)>;
// wheelDelta: +120 per notch away from the user, -120 per notch towards the user;
// mousePos in the control's coordinates; a handler sets handled when it used the event.
using TMouseWheelEvent =
    std::function<void(TObject* sender, TShiftState shift, int32_t wheelDelta, TPoint mousePos, bool& handled)>;

// A control placed on a form's client area by Left, Top, Width and Height. The
// control owns its GTK widget (one reference) and disconnects every signal it
// connected before the widget goes; the form's client area holds it as a child.
// The widget is made when the control is first shown in a shown form (see
// TForm::Show) or first asked for; until then the control only keeps its state.
class TControl : public TComponent {
public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TForm* Parent() const { return FParent; }
  // Places the control on `parent`'s client area (null takes it off).
  void SetParent(TForm* parent);

  int32_t Left() const { return FLeft; }
  int32_t Top() const { return FTop; }
  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Each moves or sizes the control and keeps the other three values.
  void SetLeft(int32_t left) { SetBounds(left, FTop, FWidth, FHeight); }
  void SetTop(int32_t top) { SetBounds(FLeft, top, FWidth, FHeight); }
  void SetWidth(int32_t width) { SetBounds(FLeft, FTop, width, FHeight); }
  void SetHeight(int32_t height) { SetBounds(FLeft, FTop, FWidth, height); }
  // Sets all four at once; a negative width or height is taken as 0. Positions may
  // lie outside the client area.
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height);

  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  // The control's place in the form's keyboard focus chain (0 unless set); -1
  // leaves it out.
  int TabOrder() const { return FTabOrder; }
  void SetTabOrder(int tabOrder);

  // The control's widget, created on first use (and then placed on the parent's
  // client area).
  GtkWidget* Widget();
  // The widget if it was created, else null.
  GtkWidget* ExistingWidget() const { return FWidget; }

  // For TForm: runs each time the controls of the client area stand in new places
  // (TForm::ControlsPlaced).
  virtual void ClientAreaLaidOut() {}

  bool ReadProperty(const TPropertyReader& reader) override;

protected:
  // A new widget showing the control's present state (the base applies bounds,
  // visibility and the enabled state). The control adds the one reference it keeps.
  virtual GtkWidget* CreateWidget() = 0;
  // Replaces the widget by a new one from CreateWidget, in the same place.
  void RecreateWidget();
  // Connects `callback` (data: this control) to a signal of the widget or of an
  // object inside it; every such connection is undone before the widget goes.
  void ConnectSignal(gpointer instance, const char* signal, GCallback callback);

private:
  void DestroyWidget();
  // Puts the widget on the parent's client area, at the control's place.
  void PutOnParent();
  bool MoveOwnWindow();

  TForm* FParent = nullptr;
  int32_t FLeft = 0;
  int32_t FTop = 0;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  bool FVisible = true;
  bool FEnabled = true;
  int FTabOrder = 0;
  GtkWidget* FWidget = nullptr;
  std::vector<std::pair<gpointer, gulong>> FSignals;
};
