/*
 * Supplies what the window tests share: a friend class that reaches TForm1's private fields, a
 * capture of file descriptor 1 into a temporary file, helpers that read test data and decode it
 * with the program's own readers, and the TConversionTest fixture. SetUp creates, shows and
 * settles a fresh Form1 for each test, and TearDown deletes it and resets the lookup and the
 * exception handler. Display routes bytes through DisplayComicImage under a capture, and
 * exceptions that reach the application collect in FErrors until Errors() takes them.
 */
#include "tests/viewer/conversion_fixture.h"

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/ui/application.h"
#include "platform/ui/event_guard.h"
#include "tests/gui_support/x_session.h"
#include "tests/support/test_files.h"
#include "viewer/insect_picture.h"
#include "viewer/viewer_resources.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

void TForm1TestAccess::SetImage(TForm1& f, const std::string& bytes, const std::string& contentType) {
  f.FImageStream = std::make_unique<TMemoryStream>();
  f.FImageStream->Write(bytes.data(), bytes.size());
  f.FContentType = contentType;
}

TStdoutCapture::TStdoutCapture() {
  // mkstemp replaces the X characters in place, so pattern then holds the real file name. stdout
  // is flushed first so that text already buffered goes to the old target, and the saved
  // descriptor lets Stop put it back.
  char pattern[] = "/tmp/qb-stdout-XXXXXX";
  const int fd = mkstemp(pattern);
  if (fd < 0) throw std::runtime_error("cannot make a capture file");
  FPath = pattern;
  std::fflush(stdout);
  FSavedFd = dup(STDOUT_FILENO);
  dup2(fd, STDOUT_FILENO);
  close(fd);
}

TStdoutCapture::~TStdoutCapture() {
  Stop();
  unlink(FPath.c_str());
}

void TStdoutCapture::Stop() {
  // A negative FSavedFd marks a capture already stopped, so Lines() and the destructor may both
  // call this while the file is read only once.
  if (FSavedFd < 0) return;
  std::fflush(stdout);
  dup2(FSavedFd, STDOUT_FILENO);
  close(FSavedFd);
  FSavedFd = -1;
  std::ifstream in(FPath);
  for (std::string line; std::getline(in, line);) FLines.push_back(line);
}

std::vector<std::string> TStdoutCapture::Lines() {
  Stop();
  return FLines;
}

std::string TestData(const std::string& relative) {
  return ReadExistingFile(std::string(QB_TESTDATA) + "/" + relative);
}

// The reader is picked by substring, checking jpeg, then png, and sending anything else to the GIF
// reader.
TDecodedImage Decode(const std::string& bytes, const std::string& contentType) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(0);
  TDecodedImage image;
  if (contentType.find("jpeg") != std::string::npos) {
    TJpegReader().Read(stream, image);
  } else if (contentType.find("png") != std::string::npos) {
    TPngReader().Read(stream, image);
  } else {
    TGifReader().Read(stream, image);
  }
  return image;
}

uint32_t Rgb(const TDecodedImage& image, int32_t x, int32_t y) {
  const TColor16 c = image.Colors(x, y);
  // Each 16-bit channel keeps its upper byte, so a red of 0x1234 becomes 0x12 in bits 16 to 23.
  return (uint32_t{c.Red} >> 8 << 16) | (uint32_t{c.Green} >> 8 << 8) | (uint32_t{c.Blue} >> 8);
}

uint32_t Rgb(const TBitmap& bitmap, int32_t x, int32_t y) {
  const uint8_t* p = bitmap.ScanLine(y) + static_cast<size_t>(x) * static_cast<size_t>(bitmap.BytesPerPixel());
  return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

void TConversionTest::SetUp() {
  // A function-local static makes Application.Initialize run once per process. The exception
  // handler and the lookup paths are set again for every test, because TearDown clears them.
  static bool initialized = false;
  const char* display = std::getenv("DISPLAY");
  ASSERT_TRUE(display != nullptr && *display != '\0') << "these tests need an X display in DISPLAY";
  FDisplay = display;
  if (!initialized) {
    RegisterViewerResources();
    Application.SetRequireDerivedFormResource(true);
    Application.Initialize();
    initialized = true;
  }
  Application.SetOnException(
      [this](TObject*, const std::exception* error) { FErrors.push_back(error ? error->what() : "(unknown)"); });
  InsectPictureTesting::UseLookupPaths({QB_INSECT_PICTURE});

  {
    // The creation's layout trace is not what these tests look at.
    TStdoutCapture quiet;
    Application.CreateForm(Form1);
    Form1->SetLeft(0);
    Form1->SetTop(0);
    Form1->Show();
    ASSERT_TRUE(PumpUntil([] {
      GdkWindow* window = gtk_widget_get_window(Form1->Handle());
      // Waits until the window is viewable and its client width has reached 1017, so that screen
      // reads see the final layout.
      return window != nullptr && gdk_window_is_viewable(window) && Form1->ClientWidth() == 1017;
    }));
    // Above any other test's window on the same display.
    gdk_window_raise(gtk_widget_get_window(Form1->Handle()));
    Settle();
  }
}

void TConversionTest::TearDown() {
  {
    TStdoutCapture quiet;
    delete Form1;
    Form1 = nullptr;
    Settle();
  }
  InsectPictureTesting::Reset();
  Application.SetOnException(nullptr);
}

bool TConversionTest::PumpUntil(const std::function<bool()>& condition) {
  return GuiTest::WaitUntil(condition, std::chrono::seconds(2), [] {
    Application.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  });
}

void TConversionTest::Settle() {
  // Five rounds of sync, message handling and forced redraw give the X server time to draw. The
  // last sync makes sure its drawing can be read back from the screen.
  for (int i = 0; i < 5; ++i) {
    gdk_display_sync(gdk_display_get_default());
    Application.ProcessMessages();
    gdk_window_process_all_updates();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  gdk_display_sync(gdk_display_get_default());
}

std::vector<std::string> TConversionTest::Display(const std::string& bytes, const std::string& contentType) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  TStdoutCapture capture;
  RunGuarded([&] { Form1->DisplayComicImage(stream, contentType); });
  return capture.Lines();
}

std::vector<std::string> TConversionTest::Errors() {
  std::vector<std::string> errors;
  // Swapping empties FErrors, so each call answers only the errors raised since the previous call.
  errors.swap(FErrors);
  return errors;
}

TImage* TConversionTest::Insect() {
  // The first TImage control other than Image1 is taken to be the progress picture.
  for (int i = 0; i < Form1->ControlCount(); ++i) {
    auto* image = dynamic_cast<TImage*>(Form1->Controls(i));
    if (image != nullptr && image != Form1->Image1) return image;
  }
  return nullptr;
}

uint32_t TConversionTest::ScreenPixel(int x, int y) { return GuiTest::ScreenPixel(FDisplay, x, y); }

uint32_t TConversionTest::Background() {
  // The bottom-left corner of the client area: no control lies there.
  return ScreenPixel(3, Form1->ClientHeight() - 3);
}

unsigned long TConversionTest::WindowId() {
  return GDK_WINDOW_XID(gtk_widget_get_window(Form1->Handle()));
}

int CountPrefixed(const std::vector<std::string>& lines, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : lines) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}
