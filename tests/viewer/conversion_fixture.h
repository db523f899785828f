#pragma once

// The real main window in this process, on the X server that DISPLAY names, for the
// tests of the strip conversion, the fit, the zoom and the pan. The window is placed
// at the screen's top-left corner so that the whole of it can be read back from the
// screen; the progress picture is read from the project's own copy, whatever the
// machine holds in /usr/share/pixmaps.

#include "platform/imaging/decoded_image.h"
#include "platform/runtime/streams.h"
#include "platform/ui/graphics.h"
#include "viewer/form1.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The window's private state, for these tests.
class TForm1TestAccess {
public:
  static void SetImage(TForm1& f, const std::string& bytes, const std::string& contentType);
  static TMemoryStream* ImageStream(TForm1& f) { return f.FImageStream.get(); }
  static TBitmap* OriginalBitmap(TForm1& f) { return f.FOriginalBitmap.get(); }
  static void FreeOriginalBitmap(TForm1& f) { f.FOriginalBitmap.reset(); }
  static double& Zoom(TForm1& f) { return f.FZoom; }
  static int32_t& PanX(TForm1& f) { return f.FPanX; }
  static int32_t& PanY(TForm1& f) { return f.FPanY; }
  static double ImageAreaRatio(TForm1& f) { return f.FImageAreaRatio; }
};

// Everything written to file descriptor 1 between construction and Lines().
class TStdoutCapture {
public:
  TStdoutCapture();
  ~TStdoutCapture();
  TStdoutCapture(const TStdoutCapture&) = delete;
  TStdoutCapture& operator=(const TStdoutCapture&) = delete;

  // Ends the capture (once) and answers the lines written, without line feeds.
  std::vector<std::string> Lines();

private:
  void Stop();

  int FSavedFd = -1;
  std::string FPath;
  std::vector<std::string> FLines;
};

// The bytes of a file of the shared test data, `relative` to its folder.
std::string TestData(const std::string& relative);
// The image a reader of this program makes of those bytes.
TDecodedImage Decode(const std::string& bytes, const std::string& contentType);
// The upper bytes of a decoded pixel's channels as 0xRRGGBB.
uint32_t Rgb(const TDecodedImage& image, int32_t x, int32_t y);
// A bitmap's pixel as 0xRRGGBB.
uint32_t Rgb(const TBitmap& bitmap, int32_t x, int32_t y);

class TConversionTest : public ::testing::Test {
public:
  void SetUp() override;
  void TearDown() override;

  TForm1& Window() { return *Form1; }
  // Handles pending events until `condition` holds (true) or two seconds pass.
  bool PumpUntil(const std::function<bool()>& condition);
  // Handles events until the X server has drawn what the window asked for.
  void Settle();
  // Converts `bytes` through DisplayComicImage as a handler would, recording what
  // leaves it in Errors(); answers the standard-output lines of the call.
  std::vector<std::string> Display(const std::string& bytes, const std::string& contentType);
  std::vector<std::string> Errors();

  // The progress picture while one exists (a TImage of the window other than Image1).
  TImage* Insect();
  // The colour of one screen pixel, 0xRRGGBB (the window lies at the screen's origin).
  uint32_t ScreenPixel(int x, int y);
  // The window's background colour as the screen shows it.
  uint32_t Background();
  // The X id of the window.
  unsigned long WindowId();
  const std::string& DisplayName() const { return FDisplay; }

private:
  std::string FDisplay;
  std::vector<std::string> FErrors;
};

// Lines that begin with `prefix`.
int CountPrefixed(const std::vector<std::string>& lines, const std::string& prefix);
