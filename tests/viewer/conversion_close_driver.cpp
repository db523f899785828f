// The program's own start-up and window, with one strip conversion started as soon
// as the event loop runs, for the test that closes the window in the middle of it.
// Arguments: the image file, its content type, the progress picture file.
#include "platform/runtime/streams.h"
#include "platform/ui/event_guard.h"
#include "viewer/form1.h"
#include "viewer/insect_picture.h"
#include "viewer/start_up.h"

#include <glib.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

TMemoryStream gStrip;
std::string gContentType;

gboolean StartConversion(gpointer) {
  RunGuarded([] { Form1->DisplayComicImage(gStrip, gContentType); });
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s IMAGE CONTENT-TYPE INSECT-PICTURE\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string strip = bytes.str();
  gStrip.Write(strip.data(), strip.size());
  gContentType = argv[2];
  InsectPictureTesting::UseLookupPaths({argv[3]});

  return RunViewer([] { g_idle_add(StartConversion, nullptr); });
}
