#pragma once

#include "platform/ui/component.h"
#include "platform/ui/form.h"

#include <deque>
#include <exception>
#include <functional>
#include <string>

// The application object: initialises the toolkit, creates the forms from their
// stored descriptions, runs the event loop and reports the exceptions that leave
// event handlers. There is one, `Application`, which owns every form it creates.
class TApplication : public TComponent {
public:
  using TExceptionEvent = std::function<void(TObject* sender, const std::exception* error)>;

  TApplication();
  ~TApplication() override;

  // Sets the locale from the environment, opens the display (GTK's own options are
  // not read from any command line) and sets the program's icon from the resource
  // "MAINICON", when the program has one.
  // Raises Exception when no display can be opened or the icon is damaged.
  void Initialize();
  bool Initialized() const { return FInitialized; }

  // On: creating a form whose class has no stored description fails. Off (the
  // default): such a form is created empty.
  bool RequireDerivedFormResource() const { return FRequireDerivedFormResource; }
  void SetRequireDerivedFormResource(bool require) { FRequireDerivedFormResource = require; }
  // On: the stored bounds of forms and controls are scaled by the screen's pixels
  // per inch over those of the description (96 unless it says). Off by default.
  bool Scaled() const { return FScaled; }
  void SetScaled(bool scaled) { FScaled = scaled; }

  // Creates a form of class T (which provides `static const TFormClassInfo&
  // ClassInfo()` and a constructor taking its owner) from its stored description,
  // assigns it to `reference` before its OnCreate handler runs, then runs that
  // handler. The application owns the form; the first one created is the main form.
  // Raises Exception naming the description when it is missing (and required) or
  // damaged; `reference` is null and no form exists then.
  template <class T>
  void CreateForm(T*& reference) {
    T* form = new T(this);
    reference = form;
    try {
      LoadForm(*form, T::ClassInfo());
    } catch (...) {
      reference = nullptr;
      delete form;
      throw;
    }
    form->DoCreate();
  }

  TForm* MainForm() const { return FMainForm; }

  // Shows the main form and handles events until Terminate is called, which closing
  // the main form does. Returns at once, showing nothing, when there is no main form
  // or Terminate was already called (the user ended the program from an error
  // dialog while the main form was being created).
  void Run();
  // Handles every event already waiting, then returns without waiting for more.
  void ProcessMessages();
  // Ends Run at its next turn; error dialogs still waiting to be shown are dropped.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // When set, exceptions that leave event handlers go to this handler instead of the
  // default error dialog. `error` is null for one not derived from std::exception.
  void SetOnException(TExceptionEvent handler) { FOnException = std::move(handler); }
  // Reports an exception that left an event handler: OnException if set, else
  // ShowException. Never throws.
  void HandleException(const std::exception* error) noexcept;
  // The default error dialog: the message with a full stop added when it does not
  // end in one, and two choices, going on or ending the program (Terminate). The
  // dialog runs an event loop of its own, which must never run while the toolkit is
  // laying out a window: an error reported inside a layout pass is shown, in the
  // order of the reports, as soon as the event loop has control again. Terminate
  // drops the reports still waiting.
  void ShowException(const std::exception* error);

  // For TForm: the main form was closed with an action other than caNone, or a
  // form is going away.
  void MainFormClosed() { Terminate(); }
  void FormDestroyed(TForm* form);

  // For TForm: the span of one toolkit layout pass (a size allocation, inside which
  // the form's resize handler runs). Passes may nest.
  class TLayoutPass {
  public:
    explicit TLayoutPass(TApplication& application);
    ~TLayoutPass();
    TLayoutPass(const TLayoutPass&) = delete;
    TLayoutPass& operator=(const TLayoutPass&) = delete;

  private:
    TApplication& FApplication;
  };

private:
  static void StartFontSetup();
  void LoadForm(TForm& form, const TFormClassInfo& classInfo);
  // Shows the error dialog for `message`; Terminate when the user ends the program.
  void RunDialogFor(const std::string& message);
  // Shows the reports that waited for a layout pass to end, unless another pass
  // has begun meanwhile (a handler of the pass ran events of its own).
  void ShowWaitingReports();

  bool FInitialized = false;
  bool FRequireDerivedFormResource = false;
  bool FScaled = false;
  bool FTerminated = false;
  TForm* FMainForm = nullptr;
  TExceptionEvent FOnException;
  int FLayoutPassDepth = 0;
  // Dialog messages that wait for the layout pass to end, oldest first, and the
  // idle source that will show them (0: none scheduled).
  std::deque<std::string> FWaitingReports;
  unsigned FWaitingReportsSource = 0;
};

extern TApplication Application;
