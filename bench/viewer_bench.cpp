// The viewer's strip display on a real window: decoding plus the pixel-by-pixel
// conversion with the crawling progress picture and the per-row event processing,
// beside the decoder alone; one zoomed redraw; one fit. Needs an X display ($DISPLAY).
// The strips are drawn here and encoded in memory by the libraries' own encoders.

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/runtime/streams.h"
#include "platform/ui/application.h"
#include "viewer/form1.h"
#include "viewer/insect_picture.h"
#include "viewer/viewer_resources.h"

#include <benchmark/benchmark.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gif_lib.h>
#include <gtk/gtk.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

class TForm1TestAccess {
public:
  static void StoreConverted(TForm1& f, TStream& stream, const std::string& contentType) {
    f.FOriginalBitmap.reset();
    f.DisplayComicImage(stream, contentType);
  }
  static double& Zoom(TForm1& f) { return f.FZoom; }
  static int32_t& PanX(TForm1& f) { return f.FPanX; }
  static int32_t& PanY(TForm1& f) { return f.FPanY; }
  static void SetImage(TForm1& f, const std::string& bytes, const std::string& contentType) {
    f.FImageStream = std::make_unique<TMemoryStream>();
    f.FImageStream->Write(bytes.data(), bytes.size());
    f.FContentType = contentType;
  }
};

namespace {

// A strip as indexes into a small palette: paper, three bordered panels, a graded
// sky, figures in flat colours and rows of lettering-like strokes.
struct TStrip {
  int Width, Height;
  std::vector<uint8_t> Index;
  std::vector<GifColorType> Palette;
};

TStrip DrawStrip(int width, int height) {
  TStrip strip{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0), {}};
  strip.Palette = {{255, 255, 255}, {0, 0, 0}, {240, 200, 60}, {200, 60, 40}, {60, 110, 200}, {250, 220, 180}};
  for (int i = 0; i < 26; ++i) {
    strip.Palette.push_back({static_cast<GifByteType>(120 + i * 4), static_cast<GifByteType>(170 + i * 3), 250});
  }
  const int scale = width / 900;
  const int panel = width / 3;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int inPanel = x % panel;
      uint8_t index = 0;
      if (inPanel < 4 * scale || inPanel >= panel - 4 * scale || y < 4 * scale || y >= height - 4 * scale) {
        index = 1;
      } else if (y < height / 3) {
        index = static_cast<uint8_t>(6 + y * 26 / (height / 3));
      } else if ((inPanel - panel / 2) * (inPanel - panel / 2) + (y - height / 2) * (y - height / 2) <
                 (50 * scale) * (50 * scale)) {
        index = static_cast<uint8_t>(2 + (x / panel) % 4);
      } else if (y > height * 3 / 4 && y < height * 3 / 4 + 30 * scale && (x / (3 * scale)) % 4 != 3 &&
                 (x * 7 + y) % 11 < 5) {
        index = 1;
      }
      strip.Index[static_cast<size_t>(y) * width + x] = index;
    }
  }
  return strip;
}

std::string EncodeWithPixbuf(const TStrip& strip, const char* type, const char* optionKey, const char* optionValue) {
  GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, strip.Width, strip.Height);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);
  for (int y = 0; y < strip.Height; ++y) {
    for (int x = 0; x < strip.Width; ++x) {
      const GifColorType& c = strip.Palette[strip.Index[static_cast<size_t>(y) * strip.Width + x]];
      guchar* p = pixels + y * stride + x * 3;
      p[0] = c.Red;
      p[1] = c.Green;
      p[2] = c.Blue;
    }
  }
  gchar* buffer = nullptr;
  gsize size = 0;
  GError* error = nullptr;
  const gboolean saved = gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, type, &error, optionKey, optionValue,
                                                   nullptr);
  g_object_unref(pixbuf);
  if (!saved) throw std::runtime_error(error != nullptr ? error->message : "cannot encode");
  std::string bytes(buffer, size);
  g_free(buffer);
  return bytes;
}

int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

std::string EncodeGif(const TStrip& strip) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendGifBytes, &error);
  std::vector<GifColorType> palette = strip.Palette;
  palette.resize(32, GifColorType{0, 0, 0});
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
  EGifPutScreenDesc(gif, strip.Width, strip.Height, 5, 0, map);
  EGifPutImageDesc(gif, 0, 0, strip.Width, strip.Height, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(strip.Width));
  for (int y = 0; y < strip.Height; ++y) {
    for (int x = 0; x < strip.Width; ++x) row[static_cast<size_t>(x)] = strip.Index[static_cast<size_t>(y) * strip.Width + x];
    EGifPutLine(gif, row.data(), strip.Width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

enum TFormat { kJpeg, kPng, kGif };
const char* const kContentTypes[] = {"image/jpeg", "image/png", "image/gif"};

// The encoded strip of each format at 900 x 300 (scale 1) and 1800 x 600 (scale 2).
const std::string& StripBytes(TFormat format, int scale) {
  static const std::vector<std::vector<std::string>> strips = [] {
    std::vector<std::vector<std::string>> all(3);
    for (int s = 1; s <= 2; ++s) {
      const TStrip strip = DrawStrip(900 * s, 300 * s);
      all[kJpeg].push_back(EncodeWithPixbuf(strip, "jpeg", "quality", "90"));
      all[kPng].push_back(EncodeWithPixbuf(strip, "png", "compression", "6"));
      all[kGif].push_back(EncodeGif(strip));
    }
    return all;
  }();
  return strips[format][static_cast<size_t>(scale - 1)];
}

std::unique_ptr<TImageReader> MakeReader(TFormat format) {
  if (format == kJpeg) return std::make_unique<TJpegReader>();
  if (format == kPng) return std::make_unique<TPngReader>();
  return std::make_unique<TGifReader>();
}

// Standard output goes to /dev/null while the conversion writes its lines, so that
// the figures do not depend on the terminal; the reporter's lines still show.
class TQuietStdout {
public:
  TQuietStdout() : FSaved(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~TQuietStdout() {
    dup2(FSaved, STDOUT_FILENO);
    close(FSaved);
  }
  TQuietStdout(const TQuietStdout&) = delete;
  TQuietStdout& operator=(const TQuietStdout&) = delete;

private:
  int FSaved;
};

// Handles what the window asked for, the drawing on the X server included.
void Paint() {
  Application.ProcessMessages();
  gdk_window_process_all_updates();
  gdk_display_sync(gdk_display_get_default());
}

// Arguments: format, scale. Decoding, converting with the progress picture, storing
// and fitting, as DisplayComicImage does for a downloaded strip.
void BM_DisplayComicImage(benchmark::State& state) {
  const auto format = static_cast<TFormat>(state.range(0));
  const std::string& bytes = StripBytes(format, static_cast<int>(state.range(1)));
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  int64_t rows = 0;
  for (auto _ : state) {
    TQuietStdout quiet;
    TForm1TestAccess::StoreConverted(*Form1, stream, kContentTypes[format]);
    rows += 300 * state.range(1);
  }
  // The whole call divided by the rows, decode, store and fit included: not the pace
  // of the progress picture, which is the conversion loop's alone.
  state.counters["per_row_call"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DisplayComicImage)
    ->ArgNames({"format", "scale"})
    ->ArgsProduct({{kJpeg, kPng, kGif}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Standard output goes into a pipe while this lives; a thread reads it and notes
// when the conversion's first and last lines arrive, so that the conversion loop is
// timed alone, as the program runs it, whatever comes before and after it.
class TLoopClock {
public:
  TLoopClock() {
    std::fflush(stdout);
    FSaved = dup(STDOUT_FILENO);
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    fcntl(ends[1], F_SETPIPE_SZ, 1 << 20);
    FRead = ends[0];
    dup2(ends[1], STDOUT_FILENO);
    close(ends[1]);
    FReader = std::thread([this] { ReadLines(); });
  }
  ~TLoopClock() {
    dup2(FSaved, STDOUT_FILENO);  // closes the pipe's last write end: the reader ends
    close(FSaved);
    FReader.join();
    close(FRead);
  }
  TLoopClock(const TLoopClock&) = delete;
  TLoopClock& operator=(const TLoopClock&) = delete;

  // Seconds from the loop's first line to its last, of the last loop that ended.
  double LoopSeconds() {
    std::unique_lock<std::mutex> lock(FMutex);
    FEnded.wait(lock, [this] { return FLoops > FTaken; });
    FTaken = FLoops;
    return FLastLoop;
  }

private:
  void ReadLines() {
    static const std::string kStart = "starting bitmap calculation loop\n";
    static const std::string kEnd = "bitmap calculation loop ended\n";
    std::string tail;
    char buffer[65536];
    ssize_t got;
    std::chrono::steady_clock::time_point started;
    while ((got = read(FRead, buffer, sizeof buffer)) > 0) {
      const auto now = std::chrono::steady_clock::now();
      tail.append(buffer, static_cast<size_t>(got));
      if (tail.find(kStart) != std::string::npos) started = now;
      if (tail.find(kEnd) != std::string::npos) {
        std::lock_guard<std::mutex> lock(FMutex);
        FLastLoop = std::chrono::duration<double>(now - started).count();
        ++FLoops;
        FEnded.notify_all();
      }
      // Keep only what a line split across reads needs.
      const size_t lineStart = tail.rfind('\n');
      tail.erase(0, lineStart == std::string::npos ? 0 : lineStart + 1);
    }
  }

  int FSaved = -1;
  int FRead = -1;
  std::thread FReader;
  std::mutex FMutex;
  std::condition_variable FEnded;
  int FLoops = 0;
  int FTaken = 0;
  double FLastLoop = 0;
};

// Arguments: scale. The conversion loop alone of a GIF strip of 900 x 300 (scale 1)
// or 1800 x 600 in the 1017 x 869 window: per pixel row, the pixels, the progress
// picture's step, one round of pending events and the row's line.
void BM_ConversionLoop(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const std::string& bytes = StripBytes(kGif, scale);
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  TLoopClock clock;
  int64_t rows = 0;
  for (auto _ : state) {
    TForm1TestAccess::StoreConverted(*Form1, stream, kContentTypes[kGif]);
    state.SetIterationTime(clock.LoopSeconds());
    rows += 300 * scale;
  }
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ConversionLoop)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseManualTime();

// Arguments: format, scale. The reader alone, for comparison.
void BM_DecodeOnly(benchmark::State& state) {
  const auto format = static_cast<TFormat>(state.range(0));
  const std::string& bytes = StripBytes(format, static_cast<int>(state.range(1)));
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  const std::unique_ptr<TImageReader> reader = MakeReader(format);
  for (auto _ : state) {
    stream.SetPosition(0);
    TDecodedImage image;
    reader->Read(stream, image);
    benchmark::DoNotOptimize(image.ScanLine(0));
  }
}
BENCHMARK(BM_DecodeOnly)
    ->ArgNames({"format", "scale"})
    ->ArgsProduct({{kJpeg, kPng, kGif}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One zoomed redraw of a 900 x 300 strip at zoom 3.0 into the 1017 x 706 area, and
// the same with its painting on the X server.
void BM_ZoomedRedraw(benchmark::State& state) {
  const bool paint = state.range(0) != 0;
  TMemoryStream stream;
  const std::string& bytes = StripBytes(kPng, 1);
  stream.Write(bytes.data(), bytes.size());
  {
    TQuietStdout quiet;
    TForm1TestAccess::StoreConverted(*Form1, stream, "image/png");
  }
  TForm1TestAccess::SetImage(*Form1, bytes, "image/png");
  TForm1TestAccess::Zoom(*Form1) = 3.0;
  for (auto _ : state) {
    TForm1TestAccess::PanX(*Form1) = -400;
    TForm1TestAccess::PanY(*Form1) = -100;
    Form1->RedrawZoomedImage();
    if (paint) Paint();
  }
  TForm1TestAccess::Zoom(*Form1) = 1.0;
}
BENCHMARK(BM_ZoomedRedraw)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// One fit of the stored 900 x 300 strip into the 1017 x 706 area, and the same with
// its painting.
void BM_Fit(benchmark::State& state) {
  const bool paint = state.range(0) != 0;
  TMemoryStream stream;
  const std::string& bytes = StripBytes(kPng, 1);
  stream.Write(bytes.data(), bytes.size());
  {
    TQuietStdout quiet;
    TForm1TestAccess::StoreConverted(*Form1, stream, "image/png");
  }
  for (auto _ : state) {
    Form1->FitImageToView();
    if (paint) Paint();
  }
}
BENCHMARK(BM_Fit)->ArgName("paint")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "bench_viewer needs an X display: set DISPLAY\n");
    return 1;
  }
  RegisterViewerResources();
  Application.SetRequireDerivedFormResource(true);
  Application.Initialize();
  InsectPictureTesting::UseLookupPaths({QB_INSECT_PICTURE});
  {
    TQuietStdout quiet;
    Application.CreateForm(Form1);
    Form1->SetLeft(0);
    Form1->SetTop(0);
    Form1->Show();
    for (int i = 0; i < 50 && Form1->ClientWidth() != 1017; ++i) Paint();
    Paint();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  {
    TQuietStdout quiet;
    delete Form1;
    Form1 = nullptr;
  }
  return 0;
}
