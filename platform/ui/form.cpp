/*
 * Implements the top-level form. Handle builds the GtkWindow and its GtkFixed client area on first
 * use; until then the setters only store caption, position and size. GTK signals come back through
 * static callbacks whose data pointer is the form. A size allocation tells the controls and runs
 * OnResize, activation runs OnActivate, close and destroy requests go through CloseRequested, and
 * configure events record the window position. User handlers run inside RunGuarded. The form keeps
 * its own list of placed controls and builds the keyboard focus chain from it.
 */
#include "platform/ui/form.h"

#include "platform/runtime/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/event_guard.h"
#include "platform/ui/form_loader.h"
#include "platform/ui/property_reader.h"
#include "platform/ui/resources.h"
#include "platform/ui/screen.h"
#include "platform/ui/stored_form.h"

#include <gtk/gtk.h>

#include <algorithm>

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() {
  // Controls refer to the client area; they go while it still exists.
  DestroyComponents();
  // Iterates over a copy, so taking controls off during SetParent cannot disturb the loop over
  // FControls.
  for (TControl* control : std::vector<TControl*>(FControls)) control->SetParent(nullptr);
  if (FWindow != nullptr) {
    // Disconnects before destroying, so no callback reaches a form that is already being torn
    // down.
    g_signal_handlers_disconnect_by_data(FFixed, this);
    g_signal_handlers_disconnect_by_data(FWindow, this);
    gtk_widget_destroy(FWindow);
    // Releases the reference that Handle took with g_object_ref_sink.
    g_object_unref(FWindow);
  }
  Application.FormDestroyed(this);
}

GtkWidget* TForm::Handle() {
  if (FWindow == nullptr) {
    FWindow = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Gives the form a reference of its own, which the destructor releases.
    g_object_ref_sink(FWindow);
    FFixed = gtk_fixed_new();
    // A GtkFixed asks for the extent of its children; with a fixed request of its
    // own the window keeps the size it is given, whatever lies past its edges.
    gtk_widget_set_size_request(FFixed, 1, 1);
    gtk_container_add(GTK_CONTAINER(FWindow), FFixed);
    gtk_widget_show(FFixed);
    gtk_window_set_title(GTK_WINDOW(FWindow), FCaption.c_str());
    // GTK is never given a size below 1x1, even when the stored client size is 0.
    gtk_window_set_default_size(GTK_WINDOW(FWindow), std::max(FClientWidth, 1), std::max(FClientHeight, 1));
    gtk_window_move(GTK_WINDOW(FWindow), FLeft, FTop);
    // Listens on the GtkFixed rather than the window, so the size reported is the client area's
    // own allocation.
    g_signal_connect(FFixed, "size-allocate", G_CALLBACK(OnFixedSizeAllocate), this);
    g_signal_connect(FWindow, "notify::is-active", G_CALLBACK(OnIsActive), this);
    g_signal_connect(FWindow, "delete-event", G_CALLBACK(OnDeleteEvent), this);
    // Another client destroying the X window counts as a close request too: left to
    // GTK, it would destroy the widgets under the controls that still hold them.
    g_signal_connect(FWindow, "destroy-event", G_CALLBACK(OnDeleteEvent), this);
    g_signal_connect(FWindow, "configure-event", G_CALLBACK(OnConfigureEvent), this);
  }
  return FWindow;
}

GtkWidget* TForm::ClientArea() {
  Handle();
  return FFixed;
}

void TForm::SetCaption(std::string caption) {
  FCaption = std::move(caption);
  if (FWindow != nullptr) gtk_window_set_title(GTK_WINDOW(FWindow), FCaption.c_str());
}

void TForm::SetLeft(int32_t left) {
  FLeft = left;
  // Before the window exists the position is only stored; Handle applies it when it creates the
  // window.
  if (FWindow != nullptr) gtk_window_move(GTK_WINDOW(FWindow), FLeft, FTop);
}

void TForm::SetTop(int32_t top) {
  FTop = top;
  if (FWindow != nullptr) gtk_window_move(GTK_WINDOW(FWindow), FLeft, FTop);
}

void TForm::SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  FLeft = left;
  FTop = top;
  if (FWindow != nullptr) gtk_window_move(GTK_WINDOW(FWindow), FLeft, FTop);
  SetClientSize(width, height);
}

void TForm::SetClientSize(int32_t width, int32_t height) {
  FClientWidth = std::max(width, 0);
  FClientHeight = std::max(height, 0);
  // Example: SetClientSize(-5, 300) stores 0 and 300, and GTK later gets 1x300.
  if (FWindow == nullptr) return;
  gtk_window_set_default_size(GTK_WINDOW(FWindow), std::max(FClientWidth, 1), std::max(FClientHeight, 1));
  // Before realisation the default size decides the first size; once realised, the window has to
  // be resized explicitly.
  if (gtk_widget_get_realized(FWindow)) {
    gtk_window_resize(GTK_WINDOW(FWindow), std::max(FClientWidth, 1), std::max(FClientHeight, 1));
  }
}

void TForm::Show() {
  // A repeated Show only raises the window: widgets are not made again and OnShow does not run.
  if (FVisible) {
    gtk_window_present(GTK_WINDOW(Handle()));
    return;
  }
  FVisible = true;
  // The control widgets exist before OnShow runs, and the window is mapped only after OnShow, so
  // changes the handler makes apply before the window first appears.
  MakeControlWidgets();
  RunGuarded([&] {
    if (FOnShow) FOnShow(this);
  });
  gtk_widget_show(Handle());
}

// Until the form first shows, its controls only keep their state: a list that the
// creation handler turns pick-only is made once, and a control hidden by then is
// made only when it shows or is first asked for.
void TForm::MakeControlWidgets() {
  if (FControlWidgetsMade) return;
  FControlWidgetsMade = true;
  // Iterates over a copy, so the loop is unaffected if making a widget changes FControls.
  for (TControl* control : std::vector<TControl*>(FControls)) {
    if (control->Visible()) control->Widget();
  }
}

void TForm::Hide() {
  // Clearing FVisible means the next Show runs OnShow again, but MakeControlWidgets does not.
  FVisible = false;
  if (FWindow != nullptr) gtk_widget_hide(FWindow);
}

void TForm::Close() { CloseRequested(); }

bool TForm::CloseRequested() {
  // caHide is the default, so a form without an OnClose handler hides.
  TCloseAction action = TCloseAction::caHide;
  bool handled = false;
  RunGuarded([&] {
    if (FOnClose) FOnClose(this, action);
    // Set only when the handler returns normally; a throw, EAbort included, leaves it false.
    handled = true;
  });
  // A handler that failed leaves the form as it was.
  if (!handled || action == TCloseAction::caNone) return false;
  // caMinimize without a window falls through and hides the form instead.
  if (action == TCloseAction::caMinimize && FWindow != nullptr) {
    gtk_window_iconify(GTK_WINDOW(FWindow));
    return true;
  }
  Hide();
  // caHide and caFree reach this point as well. For the main form, the application is told, which
  // ends its event loop.
  if (Application.MainForm() == this) Application.MainFormClosed();
  return true;
}

bool TForm::Active() const { return FWindow != nullptr && gtk_window_is_active(GTK_WINDOW(FWindow)); }

void TForm::DoCreate() {
  RunGuarded([&] {
    if (FOnCreate) FOnCreate(this);
  });
}

void TForm::LoadFromDescription(const TFormClassInfo& classInfo) {
  const std::string resourceName = classInfo.ResourceName();
  std::optional<std::string> text = FindProgramResource(resourceName);
  // A missing resource is an error only when the application demands one; otherwise the form stays
  // as it was built.
  if (!text) {
    if (Application.RequireDerivedFormResource()) {
      throw Exception("Form description \"" + resourceName + "\" not found");
    }
    return;
  }
  TStoredObject description = ParseStoredForm(*text);
  // Passing 0 tells LoadStoredForm to use the design resolution, which means no scaling.
  LoadStoredForm(*this, classInfo, description, Application.Scaled() ? Screen.PixelsPerInch() : 0);
}

bool TForm::ReadProperty(const TPropertyReader& reader) {
  // The shared bounds reader gets the first chance at the property; names it does not take fall
  // through to the checks below.
  if (ReadBoundsProperty(*this, reader)) return true;
  if (reader.Is("ClientWidth")) {
    SetClientWidth(reader.ScaledInteger());
  } else if (reader.Is("ClientHeight")) {
    SetClientHeight(reader.ScaledInteger());
  } else if (reader.Is("Caption")) {
    SetCaption(reader.String());
  } else if (reader.Is("OnCreate")) {
    SetOnCreate(reader.Handler<TNotifyEvent>());
  } else if (reader.Is("OnShow")) {
    SetOnShow(reader.Handler<TNotifyEvent>());
  } else if (reader.Is("OnActivate")) {
    SetOnActivate(reader.Handler<TNotifyEvent>());
  } else if (reader.Is("OnResize")) {
    SetOnResize(reader.Handler<TNotifyEvent>());
  } else if (reader.Is("OnClose")) {
    SetOnClose(reader.Handler<TCloseEvent>());
  } else {
    // The base returns false for names it does not know, which makes LoadStoredForm raise an
    // error.
    return TComponent::ReadProperty(reader);
  }
  return true;
}

void TForm::InsertControl(TControl* control) {
  // A duplicate insert is ignored, but the chain is still rebuilt.
  if (std::find(FControls.begin(), FControls.end(), control) == FControls.end()) FControls.push_back(control);
  UpdateFocusChain();
}

void TForm::RemoveControl(TControl* control) {
  auto found = std::find(FControls.begin(), FControls.end(), control);
  if (found == FControls.end()) return;
  FControls.erase(found);
  UpdateFocusChain();
}

void TForm::UpdateFocusChain() {
  // Without a client area there is no chain to set; a later call builds it.
  if (FFixed == nullptr) return;
  std::vector<TControl*> ordered;
  for (TControl* control : FControls) {
    if (control->TabOrder() >= 0) ordered.push_back(control);
  }
  // A stable sort keeps placement order among equal tab orders: A(0), B(1), C(0) gives A, C, B.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });
  GList* chain = nullptr;
  for (TControl* control : ordered) {
    // Controls without a widget are skipped until they get one.
    if (GtkWidget* widget = control->ExistingWidget()) chain = g_list_append(chain, widget);
  }
  gtk_container_set_focus_chain(GTK_CONTAINER(FFixed), chain);
  // The container keeps its own copy of the list, so this one is freed here.
  g_list_free(chain);
}

void TForm::ControlsPlaced() {
  for (TControl* control : FControls) control->ClientAreaLaidOut();
}

void TForm::ClientAllocated(int32_t width, int32_t height) {
  // GTK allocates often. The -1 starting values ensure the first allocation always gets through;
  // later allocations of the same size skip OnResize.
  if (width == FAllocatedWidth && height == FAllocatedHeight) return;
  FAllocatedWidth = width;
  FAllocatedHeight = height;
  // The allocated size replaces the requested one, so Width and Height report the real client
  // size.
  FClientWidth = width;
  FClientHeight = height;
  // This runs inside GTK's size allocation of the window, the first one before the
  // window exists on the X server.
  TApplication::TLayoutPass layoutPass(Application);
  RunGuarded([&] {
    if (FOnResize) FOnResize(this);
  });
}

void TForm::Activated() {
  RunGuarded([&] {
    if (FOnActivate) FOnActivate(this);
  });
}

void TForm::OnFixedSizeAllocate(GtkWidget*, void* allocation, gpointer self) {
  auto* area = static_cast<GtkAllocation*>(allocation);
  auto* form = static_cast<TForm*>(self);
  // GtkFixed has placed every control by now.
  form->ControlsPlaced();
  // Controls are told first, so OnResize sees them in their new places.
  form->ClientAllocated(area->width, area->height);
}

void TForm::OnIsActive(GObject* window, GParamSpec*, gpointer self) {
  // The notify fires when the window gains activity and when it loses it; only a gain runs
  // OnActivate.
  if (gtk_window_is_active(GTK_WINDOW(window))) static_cast<TForm*>(self)->Activated();
}

int TForm::OnDeleteEvent(GtkWidget*, void*, gpointer self) {
  static_cast<TForm*>(self)->CloseRequested();
  return TRUE;  // the form decides; GTK must not destroy the window
}

int TForm::OnConfigureEvent(GtkWidget*, void* event, gpointer self) {
  auto* configure = static_cast<GdkEventConfigure*>(event);
  auto* form = static_cast<TForm*>(self);
  // Records the position the window system reports, so Left and Top follow moves made by the user.
  form->FLeft = configure->x;
  form->FTop = configure->y;
  // FALSE lets GTK go on with its own configure handling.
  return FALSE;
}
