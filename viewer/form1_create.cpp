/*
 * Sets up the main window: a static table binds each control and event handler to its name, and
 * FormCreate fills the comic list and wires the show, close, mouse and zoom handlers. FormCreate
 * disables the navigation, zoom and save buttons until a strip is loaded, and it resets zoom, pan
 * and the stored bitmap. FormActivate writes the portrait-mode support property on the X window,
 * but only once and only if the X server already knows that atom. FormClose frees the stored
 * bitmap.
 */
#include "viewer/form1.h"

#include "site/go_comics.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// FormCreate and ShowComicForDate set the caption through this pointer rather than through this,
// so it must point at the window before they run.
TForm1* Form1 = nullptr;

TForm1::TForm1(TComponent* owner) : TForm(owner) {}

TForm1::~TForm1() = default;

const TFormClassInfo& TForm1::ClassInfo() {
  // The table is built on the first call and shared by every later call; the first list binds
  // control names and the second binds handler names, each to its member.
  static const TFormClassInfo info{
      "TForm1",
      {
          {"zoomIn", &TForm1::zoomIn},
          {"lastButton", &TForm1::lastButton},
          {"firstButton", &TForm1::firstButton},
          {"ComboBox1", &TForm1::ComboBox1},
          {"PrevButton", &TForm1::PrevButton},
          {"NextButton", &TForm1::NextButton},
          {"ShowComicButton", &TForm1::ShowComicButton},
          {"SaveComicButton", &TForm1::SaveComicButton},
          {"Memo1", &TForm1::Memo1},
          {"Image1", &TForm1::Image1},
          {"zoomOut", &TForm1::zoomOut},
      },
      {
          {"ComboBox1Change", &TForm1::ComboBox1Change},
          {"firstButtonClick", &TForm1::firstButtonClick},
          {"FormActivate", &TForm1::FormActivate},
          {"lastButtonClick", &TForm1::lastButtonClick},
          {"FormCreate", &TForm1::FormCreate},
          {"FormResize", &TForm1::FormResize},
          {"FormShow", &TForm1::FormShow},
          {"FormClose", &TForm1::FormClose},
          {"ShowComicButtonClick", &TForm1::ShowComicButtonClick},
          {"SaveComicButtonClick", &TForm1::SaveComicButtonClick},
          {"PrevButtonClick", &TForm1::PrevButtonClick},
          {"NextButtonClick", &TForm1::NextButtonClick},
          {"Image1MouseWheel", &TForm1::Image1MouseWheel},
          {"zoomInClick", &TForm1::zoomInClick},
          {"zoomOutClick", &TForm1::zoomOutClick},
          {"ZoomImage", &TForm1::ZoomImage},
          {"ResetAndReloadComic", &TForm1::ResetAndReloadComic},
      },
  };
  return info;
}

namespace {

// The list takes these entries in this order, and FormCreate selects index 0, so the list opens on
// the first entry.
constexpr const char* kComicSlugs[] = {
    "andycapp",   "calvinandhobbes",     "cats-cafe",          "citizendog",         "dinosaur-comics",
    "fminus",     "fredbasset",          "garfield",           "fern-glade-cartoons", "lola",
    "peanuts",    "pearlsbeforeswine",   "perry-bible-fellowship", "poorly-drawn-lines", "wrens-scribbles",
    "savage-chickens", "wizardofid",
};

// Only looked up in FormActivate, never created; the property is written only when the server
// already has this atom.
constexpr char kPortraitModeAtom[] = "_HILDON_PORTRAIT_MODE_SUPPORT";

// The atom of that name if the window's X server already knows it, else GDK_NONE.
// gdk_atom_intern would create it: GTK 2 ignores its only-if-exists flag.
GdkAtom ExistingAtom(GdkWindow* window, const char* name) {
  GdkDisplay* display = gdk_drawable_get_display(GDK_DRAWABLE(window));
  Atom atom = XInternAtom(GDK_DISPLAY_XDISPLAY(display), name, True);
  if (atom == None) return GDK_NONE;
  return gdk_x11_xatom_to_atom_for_display(display, atom);
}

}  // namespace

void TForm1::FormCreate(TObject*) {
  for (const char* slug : kComicSlugs) ComboBox1->Items().Add(slug);
  // Selecting index 0 fills the list text, so a first "show" has a slug even before the user picks
  // one.
  ComboBox1->SetItemIndex(0);
  ComboBox1->SetReadOnly(true);

  // The memo stays the log target while it is hidden; every status line is still added to it.
  Memo1->SetEnabled(false);
  Memo1->Hide();

  Form1->SetCaption("quill box");

  // All of these stay off until UpdateNavigationButtons, or a successful display for the save
  // button, enables them once a client exists.
  PrevButton->SetEnabled(false);
  NextButton->SetEnabled(false);
  firstButton->SetEnabled(false);
  lastButton->SetEnabled(false);
  zoomIn->SetEnabled(false);
  zoomOut->SetEnabled(false);
  SaveComicButton->SetEnabled(false);

  // Places the controls for the client size known at creation; FormResize repeats this on every
  // later size change.
  UpdateLayout();

  SetOnShow(MethodOf(this, &TForm1::FormShow));
  SetOnClose(MethodOf(this, &TForm1::FormClose));

  // A zero width makes the first FormResize redraw whatever the width turns out to be.
  FLastClientWidth = 0;
  FOriginalBitmap.reset();
  FZoom = 1.0;
  FPanX = 0;
  FPanY = 0;

  // Down, move and up together drive drag panning through FDragging and the last mouse position.
  Image1->SetOnMouseDown(MethodOf(this, &TForm1::Image1MouseDown));
  Image1->SetOnMouseMove(MethodOf(this, &TForm1::Image1MouseMove));
  Image1->SetOnMouseUp(MethodOf(this, &TForm1::Image1MouseUp));
  Image1->SetOnMouseWheel(MethodOf(this, &TForm1::Image1MouseWheel));
  zoomIn->SetOnClick(MethodOf(this, &TForm1::zoomInClick));
  zoomOut->SetOnClick(MethodOf(this, &TForm1::zoomOutClick));
}

void TForm1::FormShow(TObject*) {}

void TForm1::FormClose(TObject*, TCloseAction&) { FOriginalBitmap.reset(); }

void TForm1::FormActivate(TObject*) {
  // Before the widget is realized there is no handle or GDK window; these returns leave FActivated
  // false, so a later activation tries again.
  GtkWidget* handle = Handle();
  if (handle == nullptr) return;
  GdkWindow* window = gtk_widget_get_window(handle);
  if (window == nullptr) return;
  // Set only once a window exists, so the property is written at most once per window.
  if (FActivated) return;
  FActivated = true;

  GdkAtom property = ExistingAtom(window, kPortraitModeAtom);
  // An unknown atom ends the attempt for good, because FActivated is already true.
  if (property == GDK_NONE) return;
  // Format 32 takes one native long per element, whatever the size of a long.
  const long supported = 1;
  // Replaces any earlier value with a single CARDINAL element of value 1.
  gdk_property_change(window, property, gdk_x11_xatom_to_atom(XA_CARDINAL), 32, GDK_PROP_MODE_REPLACE,
                      reinterpret_cast<const guchar*>(&supported), 1);
}
