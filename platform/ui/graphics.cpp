/*
 * Keeps the pixel memory behind TBitmap, lets TCanvas draw on it, and has TPicture load image
 * files into it. Allocate is the one place that sizes the buffer and sets width, height and
 * format. Each public change ends with Changed(), which TPicture passes on to its own handler.
 * TCanvas, a friend, reads its bitmap's fields directly and clips every rectangle against them
 * before it writes rows through ScanLine. LoadFromFile decodes into a separate bitmap and copies
 * that in only after every step has worked.
 */
#include "platform/ui/graphics.h"

#include "platform/runtime/exception.h"
#include "platform/ui/gobject_ref.h"
#include "platform/ui/name_text.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

[[noreturn]] void ThrowOutOfMemory(int32_t width, int32_t height) {
  throw Exception("Out of memory for a bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                  " pixels");
}

}  // namespace

void TBitmap::Allocate(int32_t width, int32_t height, TPixelFormat format) {
  // Negative sizes become 0; a bitmap 0 wide or 0 high holds no bytes.
  width = std::max(width, 0);
  height = std::max(height, 0);
  size_t bytesPerPixel = format == TPixelFormat::pf24bit ? 3 : 4;
  size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // Rows are addressed through size_t and int32_t coordinates; refuse what would
  // overflow either, and sizes no screen picture reaches.
  constexpr size_t kMaxBytes = size_t{1} << 32;
  // The limit is divided rather than the pixel count multiplied, so the test itself cannot
  // overflow: 32 bits accept up to 1073741824 pixels (32768 x 32768), 24 bits up to 1431655765.
  if (pixels > kMaxBytes / bytesPerPixel) {
    throw Exception("Bitmap of " + std::to_string(width) + " x " + std::to_string(height) +
                    " pixels is too large");
  }
  const size_t bytes = pixels * bytesPerPixel;
  // Fresh memory costs a page fault per page at its first touch, which for a strip
  // costs far more than writing its pixels; memory already held is only cleared. A
  // buffer more than twice the need is given back instead of being kept.
  if (FPixels.capacity() >= bytes && FPixels.capacity() / 2 <= bytes) {
    // This assign stays within capacity, so it cannot throw. With capacity 1000, a need of 600
    // reuses the buffer (500 <= 600), but a need of 400 takes fresh memory (500 > 400).
    FPixels.assign(bytes, 0);
  } else {
    // Filling a separate vector means a bad_alloc leaves FPixels, and so the whole bitmap,
    // untouched.
    std::vector<uint8_t> fresh;
    try {
      fresh.assign(bytes, 0);
    } catch (const std::bad_alloc&) {
      ThrowOutOfMemory(width, height);
    }
    FPixels = std::move(fresh);
  }
  if (format == TPixelFormat::pf32bit) {
    // Starting at byte 3 and stepping by 4 touches only alpha bytes, so a new 32-bit bitmap is
    // opaque black.
    for (size_t i = 3; i < FPixels.size(); i += 4) FPixels[i] = 255;
  }
  // The fields change only once the buffer is in place, so a throw above keeps the old size and
  // format matching the old pixels.
  FWidth = width;
  FHeight = height;
  FPixelFormat = format;
}

void TBitmap::SetSize(int32_t width, int32_t height) {
  // If Allocate throws, no change is announced.
  Allocate(width, height, FPixelFormat);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  // The same format keeps the pixels and announces nothing, while SetSize always clears.
  if (format == FPixelFormat) return;
  Allocate(FWidth, FHeight, format);
  Changed();
}

void TBitmap::Assign(const TBitmap& source) {
  if (&source == this) return;
  try {
    FPixels = source.FPixels;
  } catch (const std::bad_alloc&) {
    ThrowOutOfMemory(source.FWidth, source.FHeight);
  }
  FWidth = source.FWidth;
  FHeight = source.FHeight;
  FPixelFormat = source.FPixelFormat;
  Changed();
}

void TBitmap::Assign(TBitmap&& source) {
  if (&source == this) return;
  // The swap hands this bitmap's old buffer to source. clear keeps its capacity for source's next
  // Allocate. source keeps its format.
  FPixels.swap(source.FPixels);
  source.FPixels.clear();
  FWidth = std::exchange(source.FWidth, 0);
  FHeight = std::exchange(source.FHeight, 0);
  FPixelFormat = source.FPixelFormat;
  Changed();
  // Both bitmaps announce a change, since each now holds different contents.
  source.Changed();
}

TColor TCanvas::Pixels(int32_t x, int32_t y) const {
  if (x < 0 || y < 0 || x >= FBitmap.FWidth || y >= FBitmap.FHeight) return clBlack;
  // In either format the first three bytes are red, green, blue, so alpha is ignored here.
  const uint8_t* pixel = FBitmap.ScanLine(y) + static_cast<size_t>(x) * static_cast<size_t>(FBitmap.BytesPerPixel());
  return RGBToColor(pixel[0], pixel[1], pixel[2]);
}

namespace {

// The part of [start, end) that lies in [0, limit), as 64-bit values so that no
// coordinate sum overflows.
void ClipSpan(int64_t start, int64_t end, int64_t limit, int64_t& from, int64_t& to) {
  // The span may come out empty: start 12, end 15, limit 10 gives [12, 10), so callers test from <
  // to. Start -5, end 3 gives [0, 3).
  from = std::max<int64_t>(start, 0);
  to = std::min<int64_t>(end, limit);
}

}  // namespace

void TCanvas::FillRect(const TRect& rect) {
  int64_t x0, x1, y0, y1;
  ClipSpan(rect.Left, rect.Right, FBitmap.FWidth, x0, x1);
  ClipSpan(rect.Top, rect.Bottom, FBitmap.FHeight, y0, y1);
  if (x0 < x1 && y0 < y1) {
    const size_t bytesPerPixel = static_cast<size_t>(FBitmap.BytesPerPixel());
    const uint8_t pattern[4] = {Red(FBrush.Color), Green(FBrush.Color), Blue(FBrush.Color), 255};
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * bytesPerPixel;
    const size_t offset = static_cast<size_t>(x0) * bytesPerPixel;
    uint8_t* first = FBitmap.ScanLine(static_cast<int32_t>(y0)) + offset;
    // The first row is filled byte by byte for a grey (black, white) in 24 bits and
    // pixel by pixel otherwise; the other rows copy it.
    const bool uniform = pattern[0] == pattern[1] && pattern[1] == pattern[2] && bytesPerPixel == 3;
    if (uniform) {
      std::memset(first, pattern[0], rowBytes);
    } else {
      for (uint8_t* pixel = first; pixel < first + rowBytes; pixel += bytesPerPixel) {
        std::memcpy(pixel, pattern, bytesPerPixel);
      }
    }
    // Every later row copies the finished first row at the same byte offset.
    for (int64_t y = y0 + 1; y < y1; ++y) {
      std::memcpy(FBitmap.ScanLine(static_cast<int32_t>(y)) + offset, first, rowBytes);
    }
  }
  // This is announced even when clipping left nothing to fill.
  FBitmap.Changed();
}

void TCanvas::StretchDraw(const TRect& rect, const TBitmap& source) {
  const int64_t destWidth = static_cast<int64_t>(rect.Right) - rect.Left;
  const int64_t destHeight = static_cast<int64_t>(rect.Bottom) - rect.Top;
  // A bitmap drawn onto its own canvas is treated like an empty source, and every early exit still
  // announces.
  if (destWidth <= 0 || destHeight <= 0 || source.FWidth == 0 || source.FHeight == 0 || &source == &FBitmap) {
    FBitmap.Changed();
    return;
  }
  int64_t x0, x1, y0, y1;
  ClipSpan(rect.Left, rect.Right, FBitmap.FWidth, x0, x1);
  ClipSpan(rect.Top, rect.Bottom, FBitmap.FHeight, y0, y1);
  if (x0 < x1 && y0 < y1) {
    const size_t destBytes = static_cast<size_t>(FBitmap.BytesPerPixel());
    const size_t sourceBytes = static_cast<size_t>(source.BytesPerPixel());
    const size_t rowBytes = static_cast<size_t>(x1 - x0) * destBytes;
    // Byte offset in a source row of each drawn column.
    std::vector<size_t> sourceOffsets(static_cast<size_t>(x1 - x0));
    for (int64_t x = x0; x < x1; ++x) {
      // Columns are mapped from the unclipped rectangle, so a clipped edge samples the matching
      // part of the source. With Left -10, destWidth 20 and source width 5, x 0 gives 10 * 5 / 20
      // = 2, and x - Left < destWidth keeps the result below the source width.
      int64_t sourceX = (x - rect.Left) * source.FWidth / destWidth;
      sourceOffsets[static_cast<size_t>(x - x0)] = static_cast<size_t>(sourceX) * sourceBytes;
    }
    const bool copyAlpha = destBytes == 4 && sourceBytes == 4;
    int64_t previousSourceY = -1;
    const uint8_t* previousRow = nullptr;
    for (int64_t y = y0; y < y1; ++y) {
      int64_t sourceY = (y - rect.Top) * source.FHeight / destHeight;
      uint8_t* pixel = FBitmap.ScanLine(static_cast<int32_t>(y)) + static_cast<size_t>(x0) * destBytes;
      // An enlarged source repeats its rows: the row just drawn is copied.
      if (sourceY == previousSourceY) {
        std::memcpy(pixel, previousRow, rowBytes);
        continue;
      }
      previousSourceY = sourceY;
      // previousRow is a destination row already drawn, so a repeated source row is copied within
      // this bitmap.
      previousRow = pixel;
      const uint8_t* sourceRow = source.ScanLine(static_cast<int32_t>(sourceY));
      if (destBytes == 3 && sourceBytes == 3) {
        for (size_t offset : sourceOffsets) {
          const uint8_t* from = sourceRow + offset;
          pixel[0] = from[0];
          pixel[1] = from[1];
          pixel[2] = from[2];
          pixel += 3;
        }
      } else {
        for (size_t offset : sourceOffsets) {
          const uint8_t* from = sourceRow + offset;
          pixel[0] = from[0];
          pixel[1] = from[1];
          pixel[2] = from[2];
          // A 24-bit source gives alpha 255; a 24-bit destination drops the source's alpha.
          if (destBytes == 4) pixel[3] = copyAlpha ? from[3] : 255;
          pixel += destBytes;
        }
      }
    }
  }
  FBitmap.Changed();
}

TPicture::TPicture() {
  // The current handler is looked up on every change, so one set later still takes effect.
  FBitmap.SetOnChange([this] {
    if (FOnChange) FOnChange();
  });
}

TPicture::~TPicture() = default;

namespace {

struct TFileCloser {
  void operator()(FILE* file) const { std::fclose(file); }
};

// fread returns 0 both at end of file and on error; ferror tells the two apart. Once opened, the
// file is closed on every path.
std::string ReadWholeFile(const std::string& path) {
  std::unique_ptr<FILE, TFileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) throw EInOutError("Cannot open file \"" + path + "\": " + std::strerror(errno));
  std::string bytes;
  char buffer[65536];
  size_t got;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, got);
  if (std::ferror(file.get())) throw EInOutError("Cannot read file \"" + path + "\": " + std::strerror(errno));
  return bytes;
}

// The gdk-pixbuf loader type for a file name's extension, or null.
const char* LoaderTypeForPath(const std::string& path) {
  // Searching for either character finds a slash when the file name itself has no dot: for
  // "dir.d/picture" the hit is '/', and null comes back.
  size_t dot = path.find_last_of("./");
  if (dot == std::string::npos || path[dot] != '.') return nullptr;
  std::string extension = UpperCase(path.substr(dot + 1));
  if (extension == "PNG") return "png";
  if (extension == "JPG" || extension == "JPEG" || extension == "JPE") return "jpeg";
  if (extension == "GIF") return "gif";
  if (extension == "BMP") return "bmp";
  if (extension == "ICO") return "ico";
  return nullptr;
}

}  // namespace

void TPicture::LoadFromFile(const std::string& path) {
  const char* loaderType = LoaderTypeForPath(path);
  // The extension is checked before anything is opened.
  if (loaderType == nullptr) throw Exception("Unknown picture file extension: \"" + path + "\"");
  std::string bytes = ReadWholeFile(path);

  TGErrorHolder error;
  TGObjectRef<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type(loaderType, error.Out()),
                                      TGObjectRef<GdkPixbufLoader>::TTake::Adopt);
  if (!loader) throw Exception(std::string("Cannot read picture \"") + path + "\": " + error.Message());
  bool written = gdk_pixbuf_loader_write(loader.Get(), reinterpret_cast<const guchar*>(bytes.data()),
                                         bytes.size(), error.Out());
  // Closing is required in every case; its error only counts when writing worked.
  bool closed = gdk_pixbuf_loader_close(loader.Get(), written ? error.Out() : nullptr);
  // The pixbuf belongs to the loader and stays valid while loader lives, until the end of this
  // function.
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.Get());
  if (!written || !closed || pixbuf == nullptr) {
    throw Exception(std::string("Cannot read picture \"") + path + "\": " + error.Message());
  }

  const int width = gdk_pixbuf_get_width(pixbuf);
  const int height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool hasAlpha = gdk_pixbuf_get_has_alpha(pixbuf) && channels == 4;
  // Only 8 bits per sample with 3 or 4 channels match the bitmap's byte layouts.
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || (channels != 3 && channels != 4)) {
    throw Exception("Cannot read picture \"" + path + "\": unsupported pixel layout");
  }
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_get_pixels(pixbuf);

  TBitmap loaded;
  // The format is set while the bitmap is still 0 x 0, so memory is allocated once, in SetSize.
  loaded.SetPixelFormat(hasAlpha ? TPixelFormat::pf32bit : TPixelFormat::pf24bit);
  loaded.SetSize(width, height);
  const size_t rowBytes = loaded.RowStride();
  for (int y = 0; y < height; ++y) {
    // A pixbuf row can be longer than its pixels, so source rows are found by stride while the
    // bitmap's rows are packed.
    const guchar* from = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    uint8_t* to = loaded.ScanLine(y);
    if (channels == loaded.BytesPerPixel()) {
      std::memcpy(to, from, rowBytes);
    } else {
      // A 4-channel pixbuf without the alpha flag lands here: three bytes of each pixel are kept.
      for (int x = 0; x < width; ++x) std::memcpy(to + x * 3, from + x * channels, 3);
    }
  }
  // Every failure above left FBitmap untouched; this copy also fires the picture's change handler.
  FBitmap.Assign(loaded);
}
