/*
 * Holds a control's bounds, visibility, enabled state and tab order in fields, and makes its GTK
 * widget lazily in Widget, which calls the subclass's CreateWidget and then applies those fields.
 * Setters always change the fields and change the widget only when it exists. A control with a
 * parent form is put into the form's GtkFixed client area at its left and top. Signals are
 * recorded so that DestroyWidget can disconnect them, and RecreateWidget rebuilds the widget by
 * detaching from the parent and attaching again.
 */
#include "platform/ui/control.h"

#include "platform/ui/form.h"
#include "platform/ui/property_reader.h"

#include <gtk/gtk.h>

#include <algorithm>

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  if (FParent != nullptr) FParent->RemoveControl(this);
  DestroyWidget();
}

GtkWidget* TControl::Widget() {
  if (FWidget == nullptr) {
    FWidget = CreateWidget();
    // Sinking the floating reference gives FWidget a reference of its own, which DestroyWidget's
    // unref balances and which keeps the widget alive while it is outside any container.
    g_object_ref_sink(FWidget);
    if (!Name().empty()) gtk_widget_set_name(FWidget, Name().c_str());
    gtk_widget_set_size_request(FWidget, FWidth, FHeight);
    gtk_widget_set_sensitive(FWidget, FEnabled);
    if (FVisible) {
      gtk_widget_show(FWidget);
    } else {
      gtk_widget_hide(FWidget);
    }
    if (FParent != nullptr) PutOnParent();
  }
  return FWidget;
}

void TControl::PutOnParent() {
  gtk_fixed_put(GTK_FIXED(FParent->ClientArea()), FWidget, FLeft, FTop);
  FParent->UpdateFocusChain();
}

void TControl::DestroyWidget() {
  if (FWidget == nullptr) return;
  // Disconnecting first keeps signals that the destruction emits from calling back into this
  // control.
  for (auto& [instance, id] : FSignals) g_signal_handler_disconnect(instance, id);
  FSignals.clear();
  GtkWidget* widget = FWidget;
  FWidget = nullptr;
  gtk_widget_destroy(widget);  // takes it out of its container
  g_object_unref(widget);
}

void TControl::RecreateWidget() {
  if (FWidget == nullptr) return;
  TForm* parent = FParent;
  // The parent is dropped first so that SetParent below does not return early on the same parent;
  // it inserts the control again and, when it is visible and the form's widgets are made, creates
  // the new widget.
  if (parent != nullptr) parent->RemoveControl(this);
  FParent = nullptr;
  DestroyWidget();
  if (parent != nullptr) SetParent(parent);
}

void TControl::ConnectSignal(gpointer instance, const char* signal, GCallback callback) {
  FSignals.emplace_back(instance, g_signal_connect(instance, signal, callback, this));
}

void TControl::SetParent(TForm* parent) {
  if (parent == FParent) return;
  if (FParent != nullptr) {
    FParent->RemoveControl(this);
    if (FWidget != nullptr && gtk_widget_get_parent(FWidget) != nullptr) {
      gtk_container_remove(GTK_CONTAINER(gtk_widget_get_parent(FWidget)), FWidget);
    }
  }
  FParent = parent;
  if (FParent == nullptr) return;
  FParent->InsertControl(this);
  if (FWidget != nullptr) {
    PutOnParent();
  } else if (FVisible && FParent->ControlWidgetsMade()) {
    Widget();
  }
}

void TControl::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  // Negative sizes are clamped to 0, as GTK reads -1 in a size request as unset.
  width = std::max(width, 0);
  height = std::max(height, 0);
  bool moved = left != FLeft || top != FTop;
  bool sized = width != FWidth || height != FHeight;
  FLeft = left;
  FTop = top;
  FWidth = width;
  FHeight = height;
  if (FWidget == nullptr) return;
  if (sized) gtk_widget_set_size_request(FWidget, FWidth, FHeight);
  if (!moved || FParent == nullptr) return;
  // A plain move of a realised widget takes the cheap path and then tells the form; a move with a
  // size change, or one MoveOwnWindow declines, goes through gtk_fixed_move.
  if (!sized && MoveOwnWindow()) {
    FParent->ControlsPlaced();
  } else {
    gtk_fixed_move(GTK_FIXED(FParent->ClientArea()), FWidget, FLeft, FTop);
  }
}

// gtk_fixed_move queues a resize of the whole client area, which repaints every
// control drawn on it: a progress picture stepping once per pixel row made each step
// cost a millisecond. A realised control that only moves is placed here as GtkFixed
// would place it, so that only what the move uncovers is repainted (and, for a
// control without a window of its own, what it now covers). Answers false, changing
// nothing, when this does not apply.
bool TControl::MoveOwnWindow() {
  if (!gtk_widget_get_realized(FWidget) || !gtk_widget_get_visible(FWidget)) {
    return false;
  }
  GtkWidget* fixed = FParent->ClientArea();
  // The position below adds the client area's own allocation, which is right only when the area
  // draws into its parent's window.
  if (gtk_widget_get_parent(FWidget) != fixed || gtk_widget_get_has_window(fixed)) return false;
  // Updates GtkFixed's stored x and y for the child, so that a later allocation by GtkFixed keeps
  // the new place.
  for (GList* item = GTK_FIXED(fixed)->children; item != nullptr; item = item->next) {
    auto* child = static_cast<GtkFixedChild*>(item->data);
    if (child->widget != FWidget) continue;
    child->x = FLeft;
    child->y = FTop;
    GtkAllocation fixedArea;
    gtk_widget_get_allocation(fixed, &fixedArea);
    GtkAllocation area;
    gtk_widget_get_allocation(FWidget, &area);
    const int border = static_cast<int>(gtk_container_get_border_width(GTK_CONTAINER(fixed)));
    area.x = fixedArea.x + border + FLeft;
    area.y = fixedArea.y + border + FTop;
    // Example: a client area at x 20 with border 0 and FLeft 5 puts the control at x 25; width and
    // height stay as allocated.
    gtk_widget_size_allocate(FWidget, &area);
    return true;
  }
  return false;
}

void TControl::SetVisible(bool visible) {
  FVisible = visible;
  if (FWidget == nullptr) {
    if (visible && FParent != nullptr && FParent->ControlWidgetsMade()) Widget();
    return;
  }
  if (visible) {
    gtk_widget_show(FWidget);
  } else {
    gtk_widget_hide(FWidget);
  }
}

void TControl::SetEnabled(bool enabled) {
  FEnabled = enabled;
  if (FWidget != nullptr) gtk_widget_set_sensitive(FWidget, enabled);
}

void TControl::SetTabOrder(int tabOrder) {
  FTabOrder = tabOrder;
  if (FParent != nullptr) FParent->UpdateFocusChain();
}

bool TControl::ReadProperty(const TPropertyReader& reader) {
  if (ReadBoundsProperty(*this, reader)) return true;
  if (reader.Is("Visible")) {
    SetVisible(reader.Boolean());
  } else if (reader.Is("Enabled")) {
    SetEnabled(reader.Boolean());
  } else if (reader.Is("TabOrder")) {
    SetTabOrder(reader.Integer());
  } else {
    return TComponent::ReadProperty(reader);
  }
  return true;
}
