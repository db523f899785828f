#include "platform/ui/application.h"

#include "platform/runtime/exception.h"
#include "platform/ui/error_dialog.h"
#include "platform/ui/event_guard.h"
#include "platform/ui/icon_file.h"
#include "platform/ui/resources.h"

#include <gtk/gtk.h>
#include <pango/pangocairo.h>

#include <clocale>
#include <cstdio>
#include <future>
#include <optional>
#include <vector>

TApplication Application;

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  if (FWaitingReportsSource != 0) g_source_remove(FWaitingReportsSource);
  // The forms go first, while the toolkit still knows their windows.
  DestroyComponents();
}

void TApplication::Initialize() {
  if (FInitialized) return;
  StartFontSetup();
  // The icon's images are read while the display connection opens: nothing in them
  // needs the display, and the window shows that much sooner.
  std::future<std::vector<TGObjectRef<GdkPixbuf>>> iconImages =
      std::async(std::launch::async, []() -> std::vector<TGObjectRef<GdkPixbuf>> {
        std::optional<std::string> icon = FindProgramResource("MAINICON");
        if (!icon) return {};
        return ReadIconImages(*icon);
      });
  if (!gtk_init_check(nullptr, nullptr)) {
    throw Exception("Cannot open the display \"" + std::string(g_getenv("DISPLAY") ? g_getenv("DISPLAY") : "") + "\"");
  }
  FInitialized = true;
  std::vector<TGObjectRef<GdkPixbuf>> images = iconImages.get();
  if (images.empty()) return;
  GList* list = nullptr;
  for (const TGObjectRef<GdkPixbuf>& image : images) list = g_list_append(list, image.Get());
  gtk_window_set_default_icon_list(list);  // takes references of its own
  g_list_free(list);
}

// Making the first font map has fontconfig read its configuration on a thread of
// Pango's, about 10 ms of work that the first text measured waits for. Made here, it
// overlaps the display connection, the icon and the form. That thread reads the
// locale, so the locale is set before it starts, in the toolkit's stead.
void TApplication::StartFontSetup() {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    g_warning("The locale of the environment is not supported; using the C locale");
  }
  gtk_disable_setlocale();
  pango_cairo_font_map_get_default();
}

void TApplication::LoadForm(TForm& form, const TFormClassInfo& classInfo) {
  if (FMainForm == nullptr) FMainForm = &form;
  form.LoadFromDescription(classInfo);
}

void TApplication::FormDestroyed(TForm* form) {
  if (form == FMainForm) FMainForm = nullptr;
}

void TApplication::Run() {
  if (FMainForm == nullptr || FTerminated) return;
  if (!FMainForm->Visible()) FMainForm->Show();
  while (!FTerminated) gtk_main_iteration_do(TRUE);
}

void TApplication::ProcessMessages() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void TApplication::Terminate() {
  FTerminated = true;
  // The program ends at once: no dialog that still waits is shown.
  FWaitingReports.clear();
  g_main_context_wakeup(nullptr);
}

void TApplication::HandleException(const std::exception* error) noexcept {
  try {
    if (FOnException) {
      FOnException(this, error);
    } else {
      ShowException(error);
    }
  } catch (const std::exception& secondError) {
    std::fprintf(stderr, "Error while reporting an error: %s\n", secondError.what());
  } catch (...) {
    std::fprintf(stderr, "Error while reporting an error\n");
  }
}

void TApplication::ShowException(const std::exception* error) {
  std::string message = MessageWithFullStop(error != nullptr ? error->what() : "Unknown error");
  if (!FInitialized) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return;
  }
  if (FLayoutPassDepth > 0) {
    // A nested event loop here would let GTK work on a window in the middle of its
    // size allocation, before it may even exist on the X server.
    FWaitingReports.push_back(std::move(message));
    return;
  }
  RunDialogFor(message);
}

void TApplication::RunDialogFor(const std::string& message) {
  if (RunErrorDialog(message) == TErrorChoice::Quit) Terminate();
}

void TApplication::ShowWaitingReports() {
  while (!FWaitingReports.empty() && FLayoutPassDepth == 0) {
    const std::string message = std::move(FWaitingReports.front());
    FWaitingReports.pop_front();
    RunDialogFor(message);
  }
}

TApplication::TLayoutPass::TLayoutPass(TApplication& application) : FApplication(application) {
  ++FApplication.FLayoutPassDepth;
}

TApplication::TLayoutPass::~TLayoutPass() {
  TApplication& application = FApplication;
  if (--application.FLayoutPassDepth > 0 || application.FWaitingReports.empty() ||
      application.FWaitingReportsSource != 0) {
    return;
  }
  application.FWaitingReportsSource = g_idle_add(
      [](gpointer data) -> gboolean {
        auto* self = static_cast<TApplication*>(data);
        self->FWaitingReportsSource = 0;
        try {
          self->ShowWaitingReports();
        } catch (...) {
          std::fprintf(stderr, "Error while reporting an error\n");
        }
        // Reports left because another pass began are scheduled again when it ends.
        return G_SOURCE_REMOVE;
      },
      &application);
}

void HandleEventException(const std::exception* error) noexcept { Application.HandleException(error); }
