#include "viewer/start_up.h"

#include "platform/runtime/std_out.h"
#include "platform/ui/application.h"
#include "site/reader_registration.h"
#include "viewer/form1.h"
#include "viewer/viewer_resources.h"

#include <csignal>
#include <cstdio>
#include <exception>

int RunViewer(const std::function<void()>& beforeRun) {
  // Before the display connection or any file is opened.
  OccupyClosedStandardDescriptors();
  // A closed standard output then fails the write, which raises, instead of ending
  // the program unseen.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    RegisterComicImageReaders();
    RegisterViewerResources();
    Application.SetRequireDerivedFormResource(true);
    Application.SetScaled(true);
    Application.Initialize();
    Application.CreateForm(Form1);
    if (beforeRun) beforeRun();
    Application.Run();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "quill-box: %s\n", error.what());
    return 1;
  }
  return 0;
}
