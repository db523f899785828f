#pragma once

#include "platform/ui/component.h"
#include "platform/ui/form.h"

#include <exception>
#include <functional>

// The application object: initialises the toolkit, creates the forms from their
// stored descriptions, runs the event loop and reports the exceptions that leave
// event handlers. There is one, `Application`, which owns every form it creates.
class TApplication : public TComponent {
public:
  using TExceptionEvent = std::function<void(TObject* sender, const std::exception* error)>;

  TApplication();
  ~TApplication() override;

  // Opens the display (GTK's own options are not read from any command line) and
  // sets the program's icon from the resource "MAINICON", when the program has one.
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
  // the main form does. Returns at once when there is no main form.
  void Run();
  // Handles every event already waiting, then returns without waiting for more.
  void ProcessMessages();
  // Ends Run at its next turn.
  void Terminate();
  bool Terminated() const { return FTerminated; }

  // When set, exceptions that leave event handlers go to this handler instead of the
  // default error dialog. `error` is null for one not derived from std::exception.
  void SetOnException(TExceptionEvent handler) { FOnException = std::move(handler); }
  // Reports an exception that left an event handler: OnException if set, else
  // ShowException. Never throws.
  void HandleException(const std::exception* error) noexcept;
  // The default error dialog: the message with a full stop added when it does not
  // end in one, and two choices, going on or ending the program (Terminate).
  void ShowException(const std::exception* error);

  // For TForm: the main form was closed with an action other than caNone, or a
  // form is going away.
  void MainFormClosed() { Terminate(); }
  void FormDestroyed(TForm* form);

private:
  void LoadForm(TForm& form, const TFormClassInfo& classInfo);

  bool FInitialized = false;
  bool FRequireDerivedFormResource = false;
  bool FScaled = false;
  bool FTerminated = false;
  TForm* FMainForm = nullptr;
  TExceptionEvent FOnException;
};

extern TApplication Application;
