// Forms from stored descriptions, the exception guard, the default error dialog and
// the application icon, on a real X display.
#include "platform/runtime/exception.h"
#include "platform/ui/application.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/error_dialog.h"
#include "platform/ui/memo.h"
#include "platform/ui/name_text.h"
#include "tests/gui_support/toolkit_messages.h"
#include "tests/gui_support/x_session.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace {

// A form whose stored description lists a button, a combo box and a hidden memo, and binds the
// create and click events to the methods here.
class TTestForm : public TForm {
public:
  explicit TTestForm(TComponent* owner) : TForm(owner) {}

  // Maps the names in the description to member pointers: components to fields, and event names to
  // handler methods.
  static const TFormClassInfo& ClassInfo() {
    static const TFormClassInfo info{"TTestForm",
                                     {{"GoButton", &TTestForm::GoButton}, {"PickList", &TTestForm::PickList}},
                                     {{"FormCreate", &TTestForm::FormCreate}, {"GoButtonClick", &TTestForm::GoButtonClick}}};
    return info;
  }

  void FormCreate(TObject* sender) {
    CreatedBy = sender;
    // Records TestForm as it is while OnCreate runs, to show when CreateForm assigned it.
    TestFormSeenInCreate = TestForm;
  }
  void GoButtonClick(TObject*) { ++Clicks; }

  TButton* GoButton = nullptr;
  TComboBox* PickList = nullptr;
  TObject* CreatedBy = nullptr;
  TTestForm* TestFormSeenInCreate = nullptr;
  int Clicks = 0;

  // The reference handed to CreateForm; the test resets it to null after deleting the form, so a
  // later test never sees a freed form.
  static TTestForm* TestForm;
};

TTestForm* TTestForm::TestForm = nullptr;

// A form class whose stored description names a property no component has.
class TBrokenForm : public TForm {
public:
  explicit TBrokenForm(TComponent* owner) : TForm(owner) {}
  static const TFormClassInfo& ClassInfo() {
    static const TFormClassInfo info{"TBrokenForm", {}, {}};
    return info;
  }
};

// A form class whose description binds a click to a method of another kind.
class TMismatchForm : public TForm {
public:
  explicit TMismatchForm(TComponent* owner) : TForm(owner) {}
  static const TFormClassInfo& ClassInfo() {
    // FormClose takes (TObject*, TCloseAction&), so binding it to a click event must fail.
    static const TFormClassInfo info{"TMismatchForm", {}, {{"FormClose", &TMismatchForm::FormClose}}};
    return info;
  }
  void FormClose(TObject*, TCloseAction&) {}
};

// A form class without a stored description.
class TMissingForm : public TForm {
public:
  explicit TMissingForm(TComponent* owner) : TForm(owner) {}
  static const TFormClassInfo& ClassInfo() {
    static const TFormClassInfo info{"TMissingForm", {}, {}};
    return info;
  }
};

// Returns the message of the Exception that CreateForm threw, or an empty string when creation
// succeeded; other exception types pass through.
template <class T>
std::string CreationError(T*& reference) {
  try {
    Application.CreateForm(reference);
  } catch (const Exception& error) {
    return error.Message();
  }
  return "";
}

TEST(FormLoadingTest, BindsComponentsAndHandlersByNameInAnyLetterCase) {
  Application.CreateForm(TTestForm::TestForm);
  TTestForm* form = TTestForm::TestForm;
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Application.MainForm(), form);
  // Equal only if CreateForm stored the form in its reference before OnCreate ran.
  EXPECT_EQ(form->TestFormSeenInCreate, form);  // assigned before OnCreate ran
  EXPECT_EQ(form->CreatedBy, form);
  EXPECT_EQ(form->Caption(), "It's a test!");
  EXPECT_EQ(form->Left(), 10);
  EXPECT_EQ(form->ClientHeight(), 200);

  ASSERT_NE(form->PickList, nullptr);
  // The component's own name differs in case from the PickList field, showing names match in any
  // letter case.
  EXPECT_EQ(form->PickList->Name(), "pickList");
  EXPECT_EQ(form->PickList->Text(), "two");
  EXPECT_EQ(form->PickList->Left(), -20);
  ASSERT_NE(form->GoButton, nullptr);
  gtk_button_clicked(GTK_BUTTON(form->GoButton->Widget()));
  EXPECT_EQ(form->Clicks, 1);
  form->GoButton->SetEnabled(false);
  // A disabled button's Click does not run its handler, so the count stays at 1.
  form->GoButton->Click();
  EXPECT_EQ(form->Clicks, 1);

  // "LOG" finds the memo whatever case its name has.
  auto* log = dynamic_cast<TMemo*>(form->FindComponent("LOG"));
  ASSERT_NE(log, nullptr);
  EXPECT_FALSE(log->Visible());
  EXPECT_EQ(log->WidgetText(), "first\nsecond");
  log->Lines().Add("third");
  EXPECT_EQ(log->WidgetText(), "first\nsecond\nthird");

  // The shown form has made the other widgets; the chain follows the tab orders.
  form->Show();
  GList* chain = nullptr;
  ASSERT_TRUE(gtk_container_get_focus_chain(GTK_CONTAINER(form->ClientArea()), &chain));
  // Three entries; the hidden memo shows up once the form has made its widget.
  ASSERT_EQ(g_list_length(chain), 3u);
  EXPECT_EQ(g_list_nth_data(chain, 0), form->PickList->Widget());
  EXPECT_EQ(g_list_nth_data(chain, 2), form->GoButton->Widget());
  g_list_free(chain);

  delete form;
  TTestForm::TestForm = nullptr;
  // Deleting the main form clears Application's MainForm.
  EXPECT_EQ(Application.MainForm(), nullptr);
}

TEST(FormLoadingTest, MissingDescriptionFailsNamingIt) {
  TMissingForm* form = nullptr;
  // The message gives the class name in capitals; the reference stays null and Application owns no
  // half-made form.
  EXPECT_EQ(CreationError(form), "Form description \"TMISSINGFORM\" not found");
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(Application.ComponentCount(), 0);

  // Without the requirement a form lacking a description is created empty; it is switched back so
  // later tests keep the default.
  Application.SetRequireDerivedFormResource(false);
  Application.CreateForm(form);
  Application.SetRequireDerivedFormResource(true);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->ComponentCount(), 0);
  delete form;
}

TEST(FormLoadingTest, UnknownPropertiesAndUnfitHandlersFailNamingThem) {
  TBrokenForm* broken = nullptr;
  // Errors carry the line within the description, and the component class and property.
  EXPECT_EQ(CreationError(broken), "Form description, line 5: TButton has no property Colour");
  TMismatchForm* mismatch = nullptr;
  EXPECT_EQ(CreationError(mismatch),
            "Form description, line 3, property OnClick: the handler FormClose does not fit this event");
  EXPECT_EQ(Application.ComponentCount(), 0);
}

// A control keeps its state until its form first shows: a list turned pick-only
// before then is made pick-only at once, and a hidden control is made only when it
// shows. A control placed on a shown form is made at once.
TEST(FormLoadingTest, ControlsAreMadeWhenTheFormShowsOrWhenTheyShow) {
  TForm form(nullptr);
  form.SetClientWidth(300);
  form.SetClientHeight(200);
  auto* list = new TComboBox(&form);
  list->SetParent(&form);
  list->Items().Assign({"one", "two"});
  list->SetItemIndex(1);
  list->SetReadOnly(true);
  auto* pane = new TMemo(&form);
  pane->SetParent(&form);
  pane->Hide();
  pane->SetTabOrder(1);
  // ExistingWidget returns only a widget already made; before Show neither control has one.
  EXPECT_EQ(list->ExistingWidget(), nullptr);
  EXPECT_EQ(pane->ExistingWidget(), nullptr);

  form.Show();
  GtkWidget* made = list->ExistingWidget();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(gtk_widget_get_parent(made), form.ClientArea());
  // A read-only combo box has no entry child, so its pick-only state was applied when the widget
  // was made.
  EXPECT_FALSE(GTK_IS_ENTRY(gtk_bin_get_child(GTK_BIN(made))));
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(made)), 1);
  // The hidden memo is still not made after its form shows.
  EXPECT_EQ(pane->ExistingWidget(), nullptr);

  pane->Show();
  ASSERT_NE(pane->ExistingWidget(), nullptr);
  EXPECT_EQ(gtk_widget_get_parent(pane->ExistingWidget()), form.ClientArea());
  EXPECT_TRUE(gtk_widget_get_visible(pane->ExistingWidget()));
  auto* button = new TButton(&form);
  button->SetTabOrder(2);
  button->SetParent(&form);
  // A control placed on a form already shown gets its widget at once.
  ASSERT_NE(button->ExistingWidget(), nullptr);

  GList* chain = nullptr;
  ASSERT_TRUE(gtk_container_get_focus_chain(GTK_CONTAINER(form.ClientArea()), &chain));
  ASSERT_EQ(g_list_length(chain), 3u);
  // The focus chain follows tab order 0, 1 and 2, not the order in which the widgets were made.
  EXPECT_EQ(g_list_nth_data(chain, 0), made);
  EXPECT_EQ(g_list_nth_data(chain, 1), pane->ExistingWidget());
  EXPECT_EQ(g_list_nth_data(chain, 2), button->ExistingWidget());
  g_list_free(chain);
}

// The text view takes valid UTF-8 only; the pane shows what it cannot take with
// U+FFFD in place of each offending byte, while its lines keep their bytes.
TEST(MemoTest, ShowsBytesThatAreNotUtf8AsReplacementCharacters) {
  TForm form(nullptr);
  auto* memo = new TMemo(&form);
  memo->SetParent(&form);
  // Collects the toolkit's warnings; an empty list shows GTK never received invalid UTF-8.
  GuiTest::TToolkitMessages messages;
  // 0xE9 alone is not valid UTF-8.
  const std::string latin1 = "Content Type:  image/jp\xe9g";
  const std::string withNul = std::string("Comic saved successfully as a") + '\0' + "b.gif";
  memo->Lines().Add(latin1);
  memo->Lines().Add(withNul);
  // EF BF BD is U+FFFD in UTF-8; the literal is split before "b" so that b is not read as a
  // further hex digit of the escape.
  const std::string shown = "Content Type:  image/jp\xef\xbf\xbdg\nComic saved successfully as a\xef\xbf\xbd" "b.gif";
  EXPECT_EQ(memo->WidgetText(), shown);
  memo->Lines().Assign({latin1, withNul});
  EXPECT_EQ(memo->WidgetText(), shown);
  ASSERT_EQ(memo->Lines().Count(), 2);
  // The lines keep the original bytes, including the NUL.
  EXPECT_EQ(memo->Lines()[0], latin1);
  EXPECT_EQ(memo->Lines()[1], withNul);
  EXPECT_EQ(messages.Messages(), std::vector<std::string>{});
}

TEST(ExceptionGuardTest, AnExceptionLeavingAHandlerGoesToTheApplication) {
  std::vector<std::string> reported;
  Application.SetOnException([&](TObject*, const std::exception* error) {
    // A thrown object that is not a std::exception arrives as null and is logged as "?".
    reported.push_back(error != nullptr ? error->what() : "?");
  });
  TForm form(nullptr);
  auto* button = new TButton(&form);
  button->SetParent(&form);
  button->SetOnClick([](TObject*) { throw EConvertError("\"x\" is an invalid integer"); });
  // The first click goes through the GTK signal and the second through Click; both paths are
  // guarded.
  gtk_button_clicked(GTK_BUTTON(button->Widget()));  // through the toolkit's signal
  button->SetOnClick([](TObject*) { throw 42; });
  button->Click();
  // Restores the default handling, the error dialog, for later tests.
  Application.SetOnException({});
  EXPECT_EQ(reported, (std::vector<std::string>{"\"x\" is an invalid integer", "?"}));
}

struct TDialogCase {
  const char* Message;
  const char* Shown;
};

class ErrorDialogTest : public testing::TestWithParam<TDialogCase> {};

// A full stop is added unless the message already ends in one, even after "?" and to an empty
// message.
TEST_P(ErrorDialogTest, ShowsTheMessageWithAFullStop) { EXPECT_EQ(MessageWithFullStop(GetParam().Message), GetParam().Shown); }

INSTANTIATE_TEST_SUITE_P(Cases, ErrorDialogTest,
                         testing::Values(TDialogCase{"Latest comic URL not found.", "Latest comic URL not found."},
                                         TDialogCase{"\"0/\" is an invalid integer", "\"0/\" is an invalid integer."},
                                         TDialogCase{"Really?", "Really?."}, TDialogCase{"", "."}));

// What a dialog that was open showed, and the answer given to it.
struct TDialogAnswer {
  std::string Text;
  // The dialog response to send, such as GTK_RESPONSE_OK.
  int Response;
  bool Answered = false;
};

// A timer callback that runs inside the dialog's own event loop. It answers any mapped message
// dialog and keeps polling until one has been answered.
gboolean AnswerOpenDialog(gpointer data) {
  auto* answer = static_cast<TDialogAnswer*>(data);
  GList* toplevels = gtk_window_list_toplevels();
  for (GList* link = toplevels; link != nullptr; link = link->next) {
    // Only a mapped dialog is answered; an unmapped one might not be shown yet.
    if (GTK_IS_MESSAGE_DIALOG(link->data) && gtk_widget_get_mapped(GTK_WIDGET(link->data))) {
      gchar* text = nullptr;
      g_object_get(link->data, "text", &text, nullptr);
      answer->Text = text != nullptr ? text : "";
      g_free(text);
      answer->Answered = true;
      gtk_dialog_response(GTK_DIALOG(link->data), answer->Response);
    }
  }
  g_list_free(toplevels);
  return answer->Answered ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

TEST(DefaultErrorDialogTest, GoingOnKeepsTheApplicationRunningAndQuittingEndsIt) {
  const EInOutError error("Broken pipe");
  TDialogAnswer goOn{"", GTK_RESPONSE_OK};
  g_timeout_add(50, AnswerOpenDialog, &goOn);
  // Returns only after the dialog has been answered, which happens in the timer callback.
  Application.HandleException(&error);
  EXPECT_TRUE(goOn.Answered);
  EXPECT_EQ(goOn.Text, "Broken pipe.");
  // OK lets the application go on.
  EXPECT_FALSE(Application.Terminated());

  TDialogAnswer quit{"", GTK_RESPONSE_CLOSE};
  g_timeout_add(50, AnswerOpenDialog, &quit);
  Application.ShowException(&error);
  EXPECT_TRUE(quit.Answered);
  // Closing the dialog terminates the application.
  EXPECT_TRUE(Application.Terminated());
}

TEST(DefaultErrorDialogTest, ShowsBytesThatAreNotUtf8AsReplacementCharacters) {
  const EInOutError error("Unable to open file \"caf\xe9.gif\" for writing: Permission denied");
  GuiTest::TToolkitMessages messages;
  TDialogAnswer goOn{"", GTK_RESPONSE_OK};
  g_timeout_add(50, AnswerOpenDialog, &goOn);
  Application.ShowException(&error);
  EXPECT_TRUE(goOn.Answered);
  // The dialog shows U+FFFD for the 0xE9 byte and adds the full stop.
  EXPECT_EQ(goOn.Text, "Unable to open file \"caf\xef\xbf\xbd.gif\" for writing: Permission denied.");
  EXPECT_EQ(messages.Messages(), std::vector<std::string>{});
}

// Answers every error dialog that opens with OK, noting its text and whether `Form`'s
// window was realised and out of its size allocation by then.
struct TDialogLog {
  TForm* Form = nullptr;
  std::vector<std::string> Texts;
  // Stays true only while the form was realised and mapped at every answer.
  bool FormReadyEachTime = true;
};

gboolean AnswerEveryDialog(gpointer data) {
  auto* log = static_cast<TDialogLog*>(data);
  TDialogAnswer answer{"", GTK_RESPONSE_OK};
  // Reuses the single-answer callback once per tick; its return value is ignored so the timer
  // keeps running.
  AnswerOpenDialog(&answer);
  if (answer.Answered) {
    log->Texts.push_back(answer.Text);
    log->FormReadyEachTime = log->FormReadyEachTime && gtk_widget_get_realized(log->Form->Handle()) &&
                             gtk_widget_get_mapped(log->Form->Handle());
  }
  return G_SOURCE_CONTINUE;
}

// A resize handler runs inside GTK's size allocation, the first time before the window
// exists on the X server, where the dialog's own event loop must not run: the dialog
// shows once the window is laid out, and the window goes on resizing.
TEST(DefaultErrorDialogTest, AnErrorLeavingAResizeHandlerIsShownOnceTheLayoutIsDone) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 200);
  // The handler throws on every resize, including the first allocation before the window exists.
  form.SetOnResize([](TObject*) { throw EInOutError("Could not write to standard output: Broken pipe"); });
  TDialogLog log;
  log.Form = &form;
  const guint answering = g_timeout_add(50, AnswerEveryDialog, &log);
  auto pump = [] { Application.ProcessMessages(); };
  form.Show();
  // The first error is shown only once the form is laid out.
  EXPECT_TRUE(GuiTest::WaitUntil([&] { return log.Texts.size() == 1; }, GuiTest::TMilliseconds(5000), pump));
  form.SetClientWidth(350);
  EXPECT_TRUE(GuiTest::WaitUntil([&] { return log.Texts.size() == 2; }, GuiTest::TMilliseconds(5000), pump));
  // The timer must go before `log`, which it points to, goes out of scope.
  g_source_remove(answering);
  // The resize took effect although its handler threw.
  EXPECT_EQ(form.ClientWidth(), 350);
  EXPECT_EQ(log.Texts, std::vector<std::string>(2, "Could not write to standard output: Broken pipe."));
  EXPECT_TRUE(log.FormReadyEachTime);
}

TEST(ApplicationTest, InitializeSetsTheEightImagesOfTheIcon) {
  GList* icons = gtk_window_get_default_icon_list();
  // Application setup gives the window default icon list eight images.
  EXPECT_EQ(g_list_length(icons), 8u);
  g_list_free(icons);
}

}  // namespace
