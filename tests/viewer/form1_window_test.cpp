// The real main window under X: its state right after start-up, where its controls
// stand, the layout trace, user input on the comic list, and a window that keeps the
// size the user gives it.
#include "platform/ui/application.h"
#include "tests/gui_support/x_session.h"
#include "viewer/form1.h"

#include <gtest/gtest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Reaches the window's private state, as the viewer's tests need to.
class TForm1TestAccess {
public:
  static std::string& PrevUrl(TForm1& form) { return form.FPrevUrl; }
  static std::string& NextUrl(TForm1& form) { return form.FNextUrl; }
  static double Zoom(const TForm1& form) { return form.FZoom; }
  static double ImageAreaRatio(const TForm1& form) { return form.FImageAreaRatio; }
  static bool HasOriginalBitmap(const TForm1& form) { return form.FOriginalBitmap != nullptr; }
  static void GiveOriginalBitmap(TForm1& form) { form.FOriginalBitmap = std::make_unique<TBitmap>(); }
  // A strip of one colour, stored as if converted, then fitted into the image area.
  static void ShowPlainStrip(TForm1& form, int32_t width, int32_t height, TColor colour) {
    form.FOriginalBitmap = std::make_unique<TBitmap>();
    form.FOriginalBitmap->SetPixelFormat(TPixelFormat::pf24bit);
    form.FOriginalBitmap->SetSize(width, height);
    form.FOriginalBitmap->Canvas().Brush().Color = colour;
    form.FOriginalBitmap->Canvas().FillRect(Rect(0, 0, width, height));
    form.ResetAndReloadComic();
  }
};

namespace {

using GuiTest::TMilliseconds;

std::string DisplayName() { return std::getenv("DISPLAY"); }

void Pump() { Application.ProcessMessages(); }

// Lets the window settle: handles events for a moment.
void Settle(int milliseconds = 200) {
  GuiTest::WaitUntil([] { return false; }, TMilliseconds(milliseconds), Pump);
}

struct TPlace {
  const char* Name;
  int X, Y, Width, Height;
};

// Where each control of a window created from the description stands at a client
// size of 1017 x 869 and of 480 x 800.
const TPlace kLandscape[] = {
    {"ShowComicButton", 711, 716, 211, 41}, {"PrevButton", 711, 767, 75, 41}, {"NextButton", 847, 767, 75, 41},
    {"lastButton", 932, 767, 75, 41},       {"firstButton", 626, 767, 75, 41}, {"SaveComicButton", 711, 818, 211, 41},
    {"ComboBox1", 10, 767, 260, 36},        {"zoomIn", 626, 716, 75, 41},      {"zoomOut", 932, 716, 75, 41},
    {"Image1", 0, 0, 1017, 706},
};
const TPlace kPortrait[] = {
    {"ShowComicButton", 174, 647, 211, 41}, {"PrevButton", 174, 698, 75, 41}, {"NextButton", 310, 698, 75, 41},
    {"lastButton", 395, 698, 75, 41},       {"firstButton", 89, 698, 75, 41}, {"SaveComicButton", 174, 749, 211, 41},
    {"ComboBox1", 174, 601, 260, 36},       {"zoomIn", 89, 647, 75, 41},      {"zoomOut", 395, 647, 75, 41},
    {"Image1", 0, 0, 480, 637},
};

class Form1WindowTest : public testing::Test {
protected:
  void SetUp() override { Application.CreateForm(Form1); }

  void TearDown() override {
    delete Form1;
    Form1 = nullptr;
    Pump();
  }

  TControl* Control(const char* name) { return dynamic_cast<TControl*>(Form1->FindComponent(name)); }

  // Shows the window at the screen's top-left corner (its stored place lies partly
  // off a small screen) and waits until it is laid out at its stored size.
  void ShowAtOrigin() {
    Form1->SetLeft(0);
    Form1->SetTop(0);
    Form1->Show();
    ASSERT_TRUE(GuiTest::WaitUntil(
        [] {
          GtkAllocation area;
          gtk_widget_get_allocation(Form1->Image1->Widget(), &area);
          return gtk_widget_get_mapped(Form1->Handle()) && area.width == 1017;
        },
        TMilliseconds(5000), Pump));
  }

  unsigned long XWindow() { return GDK_WINDOW_XID(gtk_widget_get_window(Form1->Handle())); }

  void ResizeTo(int width, int height) {
    GuiTest::ResizeWindow(DisplayName(), XWindow(), width, height);
    ASSERT_TRUE(GuiTest::WaitUntil(
        [&] { return Form1->ClientWidth() == width && Form1->ClientHeight() == height; }, TMilliseconds(5000), Pump));
    Settle();
  }

  void ExpectPlaces(const TPlace (&places)[10]) {
    for (const TPlace& place : places) {
      SCOPED_TRACE(place.Name);
      TControl* control = Control(place.Name);
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(control->Left(), place.X);
      EXPECT_EQ(control->Top(), place.Y);
      GtkAllocation area;
      gtk_widget_get_allocation(control->Widget(), &area);
      EXPECT_EQ(area.x, place.X);
      EXPECT_EQ(area.y, place.Y);
      EXPECT_EQ(area.width, place.Width);
      EXPECT_EQ(area.height, place.Height);
    }
  }

  // The centre of a control on the screen.
  void ScreenCentre(TControl* control, int& x, int& y) {
    int originX, originY;
    gdk_window_get_origin(gtk_widget_get_window(Form1->Handle()), &originX, &originY);
    GtkAllocation area;
    gtk_widget_get_allocation(control->Widget(), &area);
    x = originX + area.x + area.width / 2;
    y = originY + area.y + area.height / 2;
  }

  // What the screen shows of a control's rectangle, row by row.
  std::vector<uint32_t> ScreenPixelsOf(TControl* control) {
    int originX, originY;
    gdk_window_get_origin(gtk_widget_get_window(Form1->Handle()), &originX, &originY);
    return GuiTest::ScreenPixels(DisplayName(), originX + control->Left(), originY + control->Top(),
                                 control->Width(), control->Height());
  }

  // Clicks the comic list and answers its drop-down menu once it shows; null when
  // none shows.
  GtkWidget* OpenTheList() {
    int x, y;
    ScreenCentre(Form1->ComboBox1, x, y);
    GuiTest::ClickAt(DisplayName(), x, y);
    GtkWidget* menu = nullptr;
    GuiTest::WaitUntil(
        [&] {
          GList* toplevels = gtk_window_list_toplevels();
          for (GList* link = toplevels; link != nullptr; link = link->next) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(link->data));
            if (gtk_widget_get_mapped(GTK_WIDGET(link->data)) && child != nullptr && GTK_IS_MENU(child)) menu = child;
          }
          g_list_free(toplevels);
          return menu != nullptr;
        },
        TMilliseconds(5000), Pump);
    if (menu != nullptr) Settle(600);  // a release too soon after the press is ignored by the menu
    return menu;
  }
};

TEST_F(Form1WindowTest, StartsWithTheListTheShowButtonAndAHiddenLogPane) {
  EXPECT_EQ(Form1->Caption(), "quill box");
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Form1->Handle())), "quill box");

  const std::vector<std::string> slugs = {
      "andycapp",     "calvinandhobbes",    "cats-cafe",  "citizendog",      "dinosaur-comics",
      "fminus",       "fredbasset",         "garfield",   "fern-glade-cartoons", "lola",
      "peanuts",      "pearlsbeforeswine",  "perry-bible-fellowship", "poorly-drawn-lines",
      "wrens-scribbles", "savage-chickens", "wizardofid",
  };
  ASSERT_EQ(Form1->ComboBox1->Items().Count(), 17);
  GtkTreeModel* model = gtk_combo_box_get_model(GTK_COMBO_BOX(Form1->ComboBox1->Widget()));
  ASSERT_EQ(gtk_tree_model_iter_n_children(model, nullptr), 17);
  for (int i = 0; i < 17; ++i) EXPECT_EQ(Form1->ComboBox1->Items()[i], slugs[static_cast<size_t>(i)]);
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(Form1->ComboBox1->Text(), "andycapp");
  gchar* shown = gtk_combo_box_get_active_text(GTK_COMBO_BOX(Form1->ComboBox1->Widget()));
  EXPECT_STREQ(shown, "andycapp");
  g_free(shown);
  EXPECT_TRUE(Form1->ComboBox1->ReadOnly());
  EXPECT_FALSE(GTK_IS_ENTRY(gtk_bin_get_child(GTK_BIN(Form1->ComboBox1->Widget()))));

  struct TButtonState {
    TButton* Button;
    const char* Caption;
    bool Enabled;
  };
  const TButtonState buttons[] = {
      {Form1->ShowComicButton, "show", true}, {Form1->PrevButton, "<--", false},
      {Form1->NextButton, "-->", false},      {Form1->firstButton, "<<<", false},
      {Form1->lastButton, ">>>", false},      {Form1->zoomIn, "+", false},
      {Form1->zoomOut, "-", false},           {Form1->SaveComicButton, "download", false},
  };
  for (const TButtonState& state : buttons) {
    SCOPED_TRACE(state.Caption);
    EXPECT_EQ(state.Button->Caption(), state.Caption);
    EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(state.Button->Widget())), state.Caption);
    EXPECT_EQ(state.Button->Enabled(), state.Enabled);
    EXPECT_EQ(static_cast<bool>(gtk_widget_is_sensitive(state.Button->Widget())), state.Enabled);
  }
  EXPECT_TRUE(gtk_widget_is_sensitive(Form1->ComboBox1->Widget()));

  EXPECT_FALSE(Form1->Memo1->Visible());
  EXPECT_FALSE(gtk_widget_get_visible(Form1->Memo1->Widget()));
  EXPECT_FALSE(Form1->Memo1->Enabled());
  ASSERT_EQ(Form1->Memo1->Lines().Count(), 1);
  EXPECT_EQ(Form1->Memo1->Lines()[0], "Memo1");
  EXPECT_EQ(Form1->Memo1->WidgetText(), "Memo1");
  EXPECT_EQ(Form1->Memo1->Left(), 32);
  EXPECT_EQ(Form1->Memo1->Top(), 536);

  EXPECT_EQ(Form1->Image1->Picture().Bitmap().Width(), 0);
  EXPECT_FALSE(TForm1TestAccess::HasOriginalBitmap(*Form1));
  EXPECT_EQ(TForm1TestAccess::Zoom(*Form1), 1.0);
  EXPECT_DOUBLE_EQ(TForm1TestAccess::ImageAreaRatio(*Form1), 706.0 / 869.0);
}

TEST_F(Form1WindowTest, DescriptionBindsFieldsAndHandlersInAnyLetterCase) {
  EXPECT_EQ(Form1->PrevButton->Name(), "prevButton");
  EXPECT_EQ(Form1->NextButton->Name(), "nextButton");
  EXPECT_EQ(Form1->PrevButton->Caption(), "<--");
  EXPECT_EQ(Form1->NextButton->Caption(), "-->");
  EXPECT_EQ(Form1->Left(), 341);
  EXPECT_EQ(Form1->Top(), 346);

  const std::vector<std::string> reachable = {
      "ComboBox1Change", "firstButtonClick",     "FormActivate",         "lastButtonClick", "FormCreate",
      "FormResize",      "FormShow",             "FormClose",            "ShowComicButtonClick",
      "SaveComicButtonClick", "PrevButtonClick", "NextButtonClick",      "Image1MouseWheel",
      "zoomInClick",     "zoomOutClick",         "ZoomImage",            "ResetAndReloadComic",
  };
  std::vector<std::string> names;
  for (const TPublishedMethod& method : TForm1::ClassInfo().Methods) names.push_back(method.Name());
  EXPECT_EQ(names, reachable);

  // The tab order of the description, "show" first. The hidden log pane is never
  // made, so it has no place in the chain.
  ShowAtOrigin();
  EXPECT_EQ(Form1->Memo1->ExistingWidget(), nullptr);
  std::vector<TControl*> expected = {Form1->ShowComicButton, Form1->SaveComicButton, Form1->PrevButton,
                                     Form1->NextButton,      Form1->ComboBox1,       Form1->firstButton,
                                     Form1->lastButton,      Form1->zoomIn,          Form1->zoomOut};
  GList* chain = nullptr;
  ASSERT_TRUE(gtk_container_get_focus_chain(GTK_CONTAINER(Form1->ClientArea()), &chain));
  std::vector<GtkWidget*> widgets;
  for (GList* link = chain; link != nullptr; link = link->next) widgets.push_back(GTK_WIDGET(link->data));
  g_list_free(chain);
  ASSERT_EQ(widgets.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(widgets[i], expected[i]->Widget()) << i;
}

TEST_F(Form1WindowTest, ControlsStandWhereTheLayoutPutsThem) {
  ShowAtOrigin();
  ExpectPlaces(kLandscape);
  GuiTest::TWindowGeometry geometry = GuiTest::WindowGeometry(DisplayName(), XWindow());
  EXPECT_EQ(geometry.Width, 1017);
  EXPECT_EQ(geometry.Height, 869);
}

TEST_F(Form1WindowTest, TallWindowPutsTheListAboveTheButtons) {
  ShowAtOrigin();
  ResizeTo(480, 800);
  ExpectPlaces(kPortrait);
  EXPECT_DOUBLE_EQ(TForm1TestAccess::ImageAreaRatio(*Form1), 637.0 / 800.0);
}

// In portrait the list lies over the image area's bottom rows; it is drawn above it
// there, exactly as in landscape, whether or not a strip is shown, after a round trip
// through landscape too, and it opens its drop-down there.
TEST_F(Form1WindowTest, ListOverTheImageAreaIsDrawnAboveIt) {
  ShowAtOrigin();
  GuiTest::MovePointer(DisplayName(), 700, 100);  // nothing under the pointer is lit
  Settle();
  const std::vector<uint32_t> landscapeList = ScreenPixelsOf(Form1->ComboBox1);
  ASSERT_EQ(landscapeList.size(), 260u * 36u);

  ResizeTo(480, 800);
  ASSERT_EQ(Form1->ComboBox1->Top(), 601);
  EXPECT_TRUE(ScreenPixelsOf(Form1->ComboBox1) == landscapeList) << "before a strip";

  const TColor red = RGBToColor(255, 0, 0);
  TForm1TestAccess::ShowPlainStrip(*Form1, 480, 637, red);
  Settle();
  int originX, originY;
  gdk_window_get_origin(gtk_widget_get_window(Form1->Handle()), &originX, &originY);
  // The strip fills the image area around the list: beside it and right above it.
  EXPECT_EQ(GuiTest::ScreenPixel(DisplayName(), originX + 170, originY + 620), 0xFF0000u);
  EXPECT_EQ(GuiTest::ScreenPixel(DisplayName(), originX + 300, originY + 600), 0xFF0000u);
  EXPECT_TRUE(ScreenPixelsOf(Form1->ComboBox1) == landscapeList) << "over a strip";

  ResizeTo(1017, 869);
  EXPECT_TRUE(ScreenPixelsOf(Form1->ComboBox1) == landscapeList) << "back in landscape";
  ResizeTo(480, 800);
  EXPECT_TRUE(ScreenPixelsOf(Form1->ComboBox1) == landscapeList) << "in portrait again";

  GtkWidget* menu = OpenTheList();
  ASSERT_NE(menu, nullptr);
  GuiTest::PressKeys(DisplayName(), "Escape");
  EXPECT_TRUE(GuiTest::WaitUntil([&] { return !gtk_widget_get_mapped(menu); }, TMilliseconds(5000), Pump));
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);
}

TEST_F(Form1WindowTest, WindowKeepsTheSizeTheUserGivesItWithControlsPastItsEdges) {
  ShowAtOrigin();
  ResizeTo(250, 200);
  // The band now starts left of the window and the list reaches past its right edge.
  EXPECT_EQ(Form1->ShowComicButton->Left(), -56);
  EXPECT_EQ(Form1->ComboBox1->Left() + Form1->ComboBox1->Width(), 270);
  GtkAllocation area;
  gtk_widget_get_allocation(Form1->ShowComicButton->Widget(), &area);
  EXPECT_EQ(area.x, -56);
  Settle(300);
  GuiTest::TWindowGeometry geometry = GuiTest::WindowGeometry(DisplayName(), XWindow());
  EXPECT_EQ(geometry.Width, 250);
  EXPECT_EQ(geometry.Height, 200);
  EXPECT_EQ(Form1->ClientWidth(), 250);
  EXPECT_EQ(Form1->ClientHeight(), 200);
  // The first row's top is 200 - 153 = 47 and the image area ends 10 above it.
  EXPECT_EQ(Form1->Image1->Height(), 37);
}

TEST_F(Form1WindowTest, PickingAnEntryWithTheMouseRunsTheChangeHandler) {
  ShowAtOrigin();
  Form1->PrevButton->SetEnabled(true);
  Form1->lastButton->SetEnabled(true);
  TForm1TestAccess::PrevUrl(*Form1) = "https://example.invalid/prev";
  TForm1TestAccess::GiveOriginalBitmap(*Form1);

  GtkWidget* menu = OpenTheList();
  ASSERT_NE(menu, nullptr);

  GList* items = gtk_container_get_children(GTK_CONTAINER(menu));
  ASSERT_EQ(g_list_length(items), 17u);
  GtkWidget* garfield = GTK_WIDGET(g_list_nth_data(items, 7));
  g_list_free(items);
  int originX, originY;
  gdk_window_get_origin(gtk_widget_get_window(garfield), &originX, &originY);
  GtkAllocation area;
  gtk_widget_get_allocation(garfield, &area);
  GuiTest::ClickAt(DisplayName(), originX + area.x + area.width / 2, originY + area.y + area.height / 2);

  ASSERT_TRUE(GuiTest::WaitUntil([] { return Form1->ComboBox1->ItemIndex() == 7; }, TMilliseconds(5000), Pump));
  EXPECT_EQ(Form1->ComboBox1->Text(), "garfield");
  // ComboBox1Change ran: the date buttons are off, the links and the bitmap gone.
  EXPECT_FALSE(Form1->PrevButton->Enabled());
  EXPECT_FALSE(Form1->lastButton->Enabled());
  EXPECT_EQ(TForm1TestAccess::PrevUrl(*Form1), "");
  EXPECT_FALSE(TForm1TestAccess::HasOriginalBitmap(*Form1));
}

TEST_F(Form1WindowTest, TypingIntoTheListChangesNothing) {
  ShowAtOrigin();
  Form1->PrevButton->SetEnabled(true);
  int x, y;
  ScreenCentre(Form1->ShowComicButton, x, y);
  GuiTest::MovePointer(DisplayName(), x, y);
  gtk_window_present(GTK_WINDOW(Form1->Handle()));
  gtk_widget_grab_focus(Form1->ComboBox1->Widget());
  // The list's focus lies on the button inside it.
  auto listHasFocus = [] {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(Form1->Handle()));
    return focus != nullptr && gtk_widget_is_ancestor(focus, Form1->ComboBox1->Widget());
  };
  ASSERT_TRUE(GuiTest::WaitUntil([&] { return Form1->Active() && listHasFocus(); }, TMilliseconds(5000), Pump));

  GuiTest::TypeText(DisplayName(), "garfield");
  Settle(300);
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 0);
  EXPECT_EQ(Form1->ComboBox1->Text(), "andycapp");
  EXPECT_TRUE(Form1->PrevButton->Enabled());  // the change handler did not run
}

TEST_F(Form1WindowTest, ProgramsOwnSelectionDoesNotRunTheChangeHandler) {
  Form1->PrevButton->SetEnabled(true);
  Form1->ComboBox1->SetItemIndex(7);
  Form1->ComboBox1->SetText("peanuts");
  Pump();
  EXPECT_EQ(Form1->ComboBox1->ItemIndex(), 10);
  EXPECT_TRUE(Form1->PrevButton->Enabled());
}

TEST(Form1TraceTest, CreationWritesOneLayoutTraceOfTheDescriptionsClientSize) {
  // Standard output goes to a file while the window is created.
  char path[] = "/tmp/qb_trace_XXXXXX";
  int file = mkstemp(path);
  ASSERT_GE(file, 0);
  fflush(stdout);
  int saved = dup(STDOUT_FILENO);
  dup2(file, STDOUT_FILENO);
  Application.CreateForm(Form1);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(file);
  std::ifstream written(path);
  std::stringstream text;
  text << written.rdbuf();
  unlink(path);
  delete Form1;
  Form1 = nullptr;

  GdkRectangle monitor;
  gdk_screen_get_monitor_geometry(gdk_screen_get_default(), 0, &monitor);
  const std::string screen =
      "scr width: " + std::to_string(monitor.width) + "\nscr height: " + std::to_string(monitor.height) + "\n";
  const std::string sizes = "client width: 1017\nclient height: 869\nform width: 1017\nform height: 869\n";
  EXPECT_EQ(text.str(), " -x-x-x-x update layout -x-x-x-x\n" + screen + sizes + "-x-x-x-x-x-x-x-x-x-\n" + sizes +
                            "-x-x-x-x-x-x-x-x-x-\n\nshow button 711 716\n exiting update layout\n");
}

}  // namespace
