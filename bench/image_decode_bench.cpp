// Decoding a strip, alone, in each format and at two strip sizes; the same bytes decoded
// by libjpeg-turbo, libpng and giflib called directly to the same RGBA output, in turns
// with our readers; the first decode in a fresh process, ours against the library's;
// and reading a decoded strip back pixel by pixel, as the viewer's conversion does.

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/runtime/streams.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// A comic-like picture as indexes into a small palette: white paper, three panels with
// black borders, flat-coloured figures, a sky graded in steps, a shaded wall of pencil
// grain, hatching and rows of lettering-like strokes.
struct TPicture {
  // Width and Height are in pixels; Index holds Width × Height palette indexes row by row, top row
  // first.
  int Width, Height;
  std::vector<uint8_t> Index;
  // Palette entries are addressed by the values in Index; DrawStrip fills it to 64 entries.
  std::vector<GifColorType> Palette;
};

// The strip is scaled by width / 900, so 900 × 300 draws at scale 1 and 1800 × 600 at scale 2;
// every pixel starts as index 0, white paper.
TPicture DrawStrip(int width, int height) {
  TPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0), {}};
  p.Palette = {{255, 255, 255}, {0, 0, 0}, {240, 200, 60}, {200, 60, 40}, {60, 110, 200}, {250, 220, 180},
               {90, 160, 70}, {150, 150, 150}};
  // The 32 sky shades start right after the 8 flat colours, at index 8.
  const int firstSky = static_cast<int>(p.Palette.size());
  for (int i = 0; i < 32; ++i)
    p.Palette.push_back({static_cast<GifByteType>(120 + i * 3), static_cast<GifByteType>(170 + i * 2), 250});
  while (p.Palette.size() < 64) p.Palette.push_back({0, 0, 0});

  // Drops any point outside the picture, so the figures, hatching and lettering below need no
  // bounds checks of their own.
  auto put = [&](int x, int y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < width && y < height) p.Index[static_cast<size_t>(y) * width + x] = index;
  };
  // Integer division: a width under 900 gives scale 0, and every margin, border and size below
  // collapses to zero.
  const int scale = width / 900;
  // The seed of the pencil grain is fixed, so every call draws the same pixels and the encoded
  // bytes are the same in every run.
  uint32_t grain = 1;
  // At width 900: margin 8, border 3, panelWidth (900 − 32) / 3 = 289.
  const int margin = 8 * scale, border = 3 * scale, panelWidth = (width - 4 * margin) / 3;
  for (int panel = 0; panel < 3; ++panel) {
    // At width 900 the panels start at x = 8, 305 and 602, and each runs from y = 8 to y = 292.
    const int left = margin + panel * (panelWidth + margin), top = margin, bottom = height - margin;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < left + panelWidth; ++x) {
        // A pixel is border if it lies within `border` pixels of any of the panel's four sides.
        const bool edge = x < left + border || x >= left + panelWidth - border || y < top + border || y >= bottom - border;
        uint8_t index = edge ? 1 : 0;
        // The middle panel's upper half steps through the 32 sky shades; at height 300, y = 8
        // gives shade 0 and y = 149 gives (141 × 32) / 150 = 30.
        if (!edge && panel == 1 && y < height / 2) index = static_cast<uint8_t>(firstSky + (y - top) * 32 / (height / 2));
        if (!edge && panel == 2 && y < height * 2 / 3) {
          // A linear congruential step; about one pixel in five of the right panel's upper two
          // thirds turns grey (index 7).
          grain = grain * 1103515245u + 12345u;
          index = (grain >> 16) % 5 == 0 ? 7 : 0;
        }
        put(x, y, index);
      }
    // A figure: a head, a body and an outline.
    const int cx = left + panelWidth / 2 + (panel - 1) * 40 * scale, cy = height / 2;
    // At scale 1 the head's radius is 45 pixels and its black outline 3.
    const int r = 45 * scale;
    for (int y = -r - border; y <= r + border; ++y)
      for (int x = -r - border; x <= r + border; ++x) {
        const int d = x * x + y * y;
        // Inside the circle is skin (index 5); the ring out to r + border is the black outline;
        // the head is centred r / 2 above the strip's middle.
        if (d <= r * r) put(cx + x, cy - r / 2 + y, 5);
        else if (d <= (r + border) * (r + border)) put(cx + x, cy - r / 2 + y, 1);
      }
    // The body runs from just below the head's centre down to the lower border, 2r wide, coloured
    // 3 + panel (red, blue, skin) with black side edges.
    for (int y = cy + r / 2; y < height - margin - border; ++y)
      for (int x = cx - r; x < cx + r; ++x) put(x, y, (x - cx + r < border || cx + r - x <= border) ? 1 : 3 + panel);
    // Hatching on the floor and a speech balloon with lettering.
    for (int y = height - margin - 40 * scale; y < height - margin - border; ++y)
      for (int x = left + border; x < left + panelWidth / 3; ++x)
        if ((x + y) % (6 * scale) == 0) put(x, y, 1);
    // Three rows of strokes 14 × scale apart, starting 20 × scale below the top margin; every
    // fourth group of 3 × scale columns stays blank, like the gaps between words.
    for (int line = 0; line < 3; ++line)
      for (int x = left + 20 * scale; x < left + panelWidth - 20 * scale; ++x)
        for (int y = 0; y < 5 * scale; ++y)
          if ((x / (3 * scale)) % 4 != 3 && (x * 7 + line) % 11 < 8) put(x, margin + (20 + line * 14) * scale + y, 1);
  }
  // Drawing order matters: the figure, hatching and lettering overwrite the panel fill wherever
  // they overlap.
  return p;
}

// Looks each index up in the palette and writes 3 bytes per pixel, row by row, the layout both
// encoders below take.
std::vector<uint8_t> Rgb(const TPicture& p) {
  std::vector<uint8_t> rgb(p.Index.size() * 3);
  for (size_t i = 0; i < p.Index.size(); ++i) {
    const GifColorType& c = p.Palette[p.Index[i]];
    rgb[i * 3] = c.Red;
    rgb[i * 3 + 1] = c.Green;
    rgb[i * 3 + 2] = c.Blue;
  }
  return rgb;
}

std::string EncodeJpeg(const TPicture& p) {
  std::vector<uint8_t> rgb = Rgb(p);
  // The default error manager ends the process on a libjpeg error; nothing here catches one.
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* output = nullptr;
  unsigned long size = 0;
  // jpeg_mem_dest allocates and grows `output` itself; the caller frees it with free once
  // compression ends.
  jpeg_mem_dest(&info, &output, &size);
  info.image_width = static_cast<JDIMENSION>(p.Width);
  info.image_height = static_cast<JDIMENSION>(p.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // Quality 90 with baseline-compatible tables.
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // next_scanline counts the rows already written, so each pass hands libjpeg the next row of 3
    // × Width bytes.
    JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * p.Width * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  // `size` only holds the compressed length after jpeg_finish_compress.
  std::string bytes(reinterpret_cast<const char*>(output), size);
  std::free(output);
  return bytes;
}

std::string EncodePng(const TPicture& p) {
  std::vector<uint8_t> rgb = Rgb(p);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(p.Width);
  image.height = static_cast<png_uint_32>(p.Height);
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  // With a null buffer, libpng's simplified API only stores the size the PNG needs in `size`.
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::string bytes(size, '\0');
  // The second call writes into a buffer of that size and may report a smaller final size, hence
  // the resize.
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  bytes.resize(size);
  return bytes;
}

// giflib's output callback: appends the bytes to the string in UserData and returns their count,
// which giflib reads as a complete write.
int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

std::string EncodeGif(const TPicture& p) {
  std::string bytes;
  int error = 0;
  // UserData is set to `bytes`, so AppendGifBytes collects the whole file there.
  GifFileType* gif = EGifOpen(&bytes, AppendGifBytes, &error);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(p.Palette.size()), p.Palette.data());
  // Colour resolution 8, background index 0 and the 64-entry palette as the global map.
  EGifPutScreenDesc(gif, p.Width, p.Height, 8, 0, map);
  // One frame covering the whole screen, not interlaced, with no local palette.
  EGifPutImageDesc(gif, 0, 0, p.Width, p.Height, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(p.Width));
  for (int y = 0; y < p.Height; ++y) {
    // Copies one row of indexes out, since EGifPutLine takes a pointer to modifiable pixels.
    row.assign(p.Index.begin() + static_cast<long>(y) * p.Width, p.Index.begin() + static_cast<long>(y + 1) * p.Width);
    EGifPutLine(gif, row.data(), p.Width);
  }
  // Closing writes the trailer and frees `gif`.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

enum TFormat { kJpeg, kPng, kGif };

// The strip bytes of each format at width 900 (scale 1) and 1800 (scale 2).
const std::string& StripBytes(TFormat format, int scale) {
  // A function-local static: all six strips are drawn and encoded on the first call, and later
  // calls only return references.
  static const std::string kStrips[3][2] = {
      {EncodeJpeg(DrawStrip(900, 300)), EncodeJpeg(DrawStrip(1800, 600))},
      {EncodePng(DrawStrip(900, 300)), EncodePng(DrawStrip(1800, 600))},
      {EncodeGif(DrawStrip(900, 300)), EncodeGif(DrawStrip(1800, 600))},
  };
  // `scale` must be 1 or 2; it indexes the second dimension as scale − 1.
  return kStrips[format][scale - 1];
}

// Any value other than kJpeg or kPng gets the GIF reader.
std::unique_ptr<TImageReader> MakeReader(TFormat format) {
  if (format == kJpeg) return std::make_unique<TJpegReader>();
  if (format == kPng) return std::make_unique<TPngReader>();
  return std::make_unique<TGifReader>();
}

// Arguments: format, scale (1: 900 × 300, 2: 1800 × 600).
void BM_Decode(benchmark::State& state) {
  // range(0) is the format and range(1) the scale, as ArgsProduct below lists them.
  const auto format = static_cast<TFormat>(state.range(0));
  const std::string& bytes = StripBytes(format, static_cast<int>(state.range(1)));
  // The stream is filled once; each iteration only rewinds it, so writing the bytes is not timed.
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  const auto reader = MakeReader(format);
  int64_t pixels = 0;
  for (auto _ : state) {
    stream.SetPosition(0);
    // A new image each iteration, so every decode allocates its own output.
    TDecodedImage image;
    reader->Read(stream, image);
    // Touching the first row keeps the decode from being optimised away.
    benchmark::DoNotOptimize(image.ScanLine(0));
    pixels += int64_t{image.Width()} * image.Height();
  }
  // Items per second then reads as pixels decoded per second.
  state.SetItemsProcessed(pixels);
  state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_Decode)
    ->ArgNames({"format(0=jpeg,1=png,2=gif)", "scale"})
    ->ArgsProduct({{kJpeg, kPng, kGif}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

// The viewer's conversion reads every pixel through Colors; this is that read alone.
void BM_ReadEveryPixel(benchmark::State& state) {
  // The PNG strip decodes without loss, so the pixels read here are exactly the drawn ones.
  const std::string& bytes = StripBytes(kPng, static_cast<int>(state.range(0)));
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(0);
  TDecodedImage image;
  // Decoded once, outside the timed loop: only the reads are measured.
  TPngReader().Read(stream, image);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x) {
        const TColor16 c = image.Colors(x, y);
        // Colors returns 16-bit channels; shifting by 8 keeps the high byte.
        sum += (c.Red >> 8) + (c.Green >> 8) + (c.Blue >> 8);
      }
    benchmark::DoNotOptimize(sum);
  }
  // One item per pixel read, so items per second reads as pixels per second.
  state.SetItemsProcessed(state.iterations() * int64_t{image.Width()} * image.Height());
}
BENCHMARK(BM_ReadEveryPixel)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---- The libraries alone ----
// Each decodes the bytes from memory into rows of 4 bytes per pixel (red, green, blue,
// alpha) in a zeroed buffer of the image's size, as a program calling the library
// directly would: the output our readers give in a TDecodedImage.
struct TRgbaImage {
  // Pixels is width × height × 4 bytes from calloc, released with free.
  int Width = 0, Height = 0;
  std::unique_ptr<uint8_t, decltype(&std::free)> Pixels{nullptr, &std::free};
  void SetSize(int width, int height) {
    Width = width;
    Height = height;
    // calloc zeroes the buffer, so any pixel a decoder leaves untouched is black and fully
    // transparent.
    Pixels.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(width) * height, 4)));
    if (!Pixels) throw std::bad_alloc();
  }
  // Rows are packed with no padding, 4 × Width bytes apart.
  uint8_t* Row(int y) { return Pixels.get() + static_cast<size_t>(y) * Width * 4; }
};

struct TJpegErrors {
  // Manager must stay the first member: libjpeg hands back a pointer to it, and the error handler
  // casts that to the whole struct to reach Jump.
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
};

TRgbaImage DecodeWithLibjpeg(const std::string& bytes) {
  TRgbaImage image;
  jpeg_decompress_struct info{};
  TJpegErrors errors{};
  info.err = jpeg_std_error(&errors.Manager);
  // Replaces the default handler, which ends the process, with a jump back to the setjmp below.
  errors.Manager.error_exit = [](j_common_ptr common) { std::longjmp(reinterpret_cast<TJpegErrors*>(common->err)->Jump, 1); };
  // setjmp returns 0 when first called and 1 after a libjpeg error jumps back; then the
  // decompressor is destroyed and the error becomes an exception.
  if (setjmp(errors.Jump)) {
    jpeg_destroy_decompress(&info);
    throw std::runtime_error("libjpeg failed");
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  // A libjpeg-turbo output space: 4 bytes per pixel with alpha at 255, the layout of TRgbaImage.
  info.out_color_space = JCS_EXT_RGBA;
  image.SetSize(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
  jpeg_start_decompress(&info);
  while (info.output_scanline < info.output_height) {
    // Up to 8 row pointers per call; at height 300 that is 37 full batches and a last one of 4.
    JSAMPROW rows[8];
    JDIMENSION count = 0;
    while (count < 8 && info.output_scanline + count < info.output_height) {
      rows[count] = image.Row(static_cast<int>(info.output_scanline + count));
      ++count;
    }
    // jpeg_read_scanlines may return fewer rows than asked; output_scanline then says where the
    // next batch starts.
    jpeg_read_scanlines(&info, rows, count);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return image;
}

// The read position in a string; the GIF decoder below uses it too.
struct TPngSource {
  const std::string* Bytes;
  size_t Position;
};

TRgbaImage DecodeWithLibpng(const std::string& bytes) {
  TRgbaImage image;
  TPngSource source{&bytes, 0};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng jumps back here on any error, including the short read raised in the callback.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw std::runtime_error("libpng failed");
  }
  png_set_read_fn(png, &source, [](png_structp p, png_bytep data, size_t length) {
    auto& from = *static_cast<TPngSource*>(png_get_io_ptr(p));
    // Asks for more bytes than remain: png_error does not return but jumps to the setjmp above.
    if (from.Bytes->size() - from.Position < length) png_error(p, "Read Error");
    std::memcpy(data, from.Bytes->data() + from.Position, length);
    from.Position += length;
  });
  png_read_info(png, info);
  image.SetSize(static_cast<int>(png_get_image_width(png, info)), static_cast<int>(png_get_image_height(png, info)));
  // Palettes and low bit depths expand to 8-bit channels, 16-bit channels drop to 8 and grey
  // becomes RGB.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  // Adds an opaque alpha byte after each pixel where none exists, so every row has 4 bytes per
  // pixel.
  png_set_add_alpha(png, 0xff, PNG_FILLER_AFTER);
  // For an interlaced file this returns 7 passes; each pass reads every row into the same buffer,
  // which libpng fills in place.
  const int passes = png_set_interlace_handling(png);
  // Applies the transformations set above before any row is read.
  png_read_update_info(png, info);
  for (int pass = 0; pass < passes; ++pass)
    for (int y = 0; y < image.Height; ++y) png_read_row(png, image.Row(y), nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return image;
}

// giflib's own whole-file decode (DGifSlurp), the first frame's indexes then mapped
// through its palette onto the screen.
TRgbaImage DecodeWithGiflib(const std::string& bytes) {
  TRgbaImage image;
  TPngSource source{&bytes, 0};
  int error = 0;
  // Copies at most what remains; a short count at the end tells giflib the data ran out.
  GifFileType* gif = DGifOpen(&source, [](GifFileType* g, GifByteType* data, int length) {
    auto& from = *static_cast<TPngSource*>(g->UserData);
    const size_t count = std::min(static_cast<size_t>(length), from.Bytes->size() - from.Position);
    std::memcpy(data, from.Bytes->data() + from.Position, count);
    from.Position += count;
    return static_cast<int>(count);
  }, &error);
  // A null handle, a failed read or a file without frames all end here; the handle is closed when
  // there is one.
  if (gif == nullptr || DGifSlurp(gif) == GIF_ERROR || gif->ImageCount < 1) {
    if (gif != nullptr) DGifCloseFile(gif, &error);
    throw std::runtime_error("giflib failed");
  }
  image.SetSize(gif->SWidth, gif->SHeight);
  const SavedImage& frame = gif->SavedImages[0];
  // The frame's own palette if it has one, otherwise the screen's.
  const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
  GraphicsControlBlock control{};
  // Preset, so a frame without a graphics control block counts as fully opaque.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  DGifSavedExtensionToGCB(gif, 0, &control);
  const GifImageDesc& d = frame.ImageDesc;
  // The frame's rectangle is clipped to the screen on both axes; pixels outside it keep calloc's
  // zeros.
  for (int y = std::max(0, d.Top); y < std::min(image.Height, d.Top + d.Height); ++y) {
    const GifByteType* in = frame.RasterBits + static_cast<size_t>(y - d.Top) * d.Width;
    uint8_t* out = image.Row(y);
    for (int x = std::max(0, d.Left); x < std::min(image.Width, d.Left + d.Width); ++x) {
      const int index = in[x - d.Left];
      uint8_t* p = out + static_cast<size_t>(x) * 4;
      // An index beyond the palette leaves the pixel's colour at zero.
      if (index < map->ColorCount) {
        p[0] = map->Colors[index].Red;
        p[1] = map->Colors[index].Green;
        p[2] = map->Colors[index].Blue;
      }
      // Only the transparent index gets alpha 0; every other pixel is opaque.
      p[3] = index == control.TransparentColor ? 0 : 255;
    }
  }
  DGifCloseFile(gif, &error);
  return image;
}

// Any value other than kJpeg or kPng takes the giflib path.
TRgbaImage DecodeWithLibrary(TFormat format, const std::string& bytes) {
  if (format == kJpeg) return DecodeWithLibjpeg(bytes);
  if (format == kPng) return DecodeWithLibpng(bytes);
  return DecodeWithGiflib(bytes);
}

TDecodedImage DecodeWithReader(TFormat format, const std::string& bytes) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(0);
  TDecodedImage image;
  MakeReader(format)->Read(stream, image);
  return image;
}

// Treats our image as one block of width × height × 4 bytes from its first scan line and compares
// it byte for byte with the library's.
bool SameOutput(const TDecodedImage& ours, TRgbaImage& library) {
  return ours.Width() == library.Width && ours.Height() == library.Height &&
         std::memcmp(ours.ScanLine(0), library.Row(0), static_cast<size_t>(library.Width) * library.Height * 4) == 0;
}

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Takes its argument by value so that sorting leaves the caller's vector untouched; with an even
// count this is the upper of the two middle values, index 2 of 4.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The median times of both sides in ms, and their ratio, readers / library.
void ReportAgainstLibrary(benchmark::State& state, const std::vector<double>& ours,
                          const std::vector<double>& library) {
  state.counters["reader_ms"] = Median(ours) * 1e3;
  state.counters["library_ms"] = Median(library) * 1e3;
  // Above 1 means our reader is slower: 12 ms against 8 ms gives 1.5.
  state.counters["ratio"] = Median(ours) / Median(library);
}

// Arguments: format, scale. Each iteration decodes the same bytes once with our reader
// (from a memory stream) and once with the library alone, in alternating order; the
// counters give the median of each in ms and their ratio, readers / library.
void BM_ReaderAgainstLibrary(benchmark::State& state) {
  const auto format = static_cast<TFormat>(state.range(0));
  const std::string& bytes = StripBytes(format, static_cast<int>(state.range(1)));
  {
    // The check runs once before timing, in its own block, so both images are freed before the
    // loop.
    TRgbaImage library = DecodeWithLibrary(format, bytes);
    if (!SameOutput(DecodeWithReader(format, bytes), library)) {
      // Skipping here means no timing is reported for a reader whose output differs.
      state.SkipWithError("the reader and the library give different pixels");
      return;
    }
  }
  const auto reader = MakeReader(format);
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  std::vector<double> ours, library;
  // Alternates which side goes first each iteration, so neither always runs second on caches the
  // other has just warmed.
  bool oursFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const auto start = std::chrono::steady_clock::now();
      // True for our reader on turn 0 when oursFirst, and on turn 1 otherwise.
      if ((turn == 0) == oursFirst) {
        stream.SetPosition(0);
        TDecodedImage image;
        reader->Read(stream, image);
        benchmark::DoNotOptimize(image.ScanLine(0));
        ours.push_back(Seconds(std::chrono::steady_clock::now() - start));
      } else {
        TRgbaImage image = DecodeWithLibrary(format, bytes);
        benchmark::DoNotOptimize(image.Row(0));
        library.push_back(Seconds(std::chrono::steady_clock::now() - start));
      }
    }
    // Iteration 1 runs ours then the library, iteration 2 the library then ours, and so on.
    oursFirst = !oursFirst;
  }
  ReportAgainstLibrary(state, ours, library);
}
BENCHMARK(BM_ReaderAgainstLibrary)
    ->ArgNames({"format(0=jpeg,1=png,2=gif)", "scale"})
    ->ArgsProduct({{kJpeg, kPng, kGif}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

// ---- The first decode in a fresh process ----
// This program started with kDecodeOnce, a side ("reader" or "library"), a format
// number and a file: it reads the file, decodes it once and prints the decode's time
// in nanoseconds. Nothing of the decoders has run in that process before.
constexpr char kDecodeOnce[] = "--decode-once";

// A missing file reads as empty bytes; nothing here checks the stream.
int DecodeOnce(const std::string& side, TFormat format, const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string bytes = read.str();
  // The viewer's download lands in a memory stream: filling it is not the decode's.
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(0);
  // The clock starts only after the file is read and the stream is filled.
  const auto start = std::chrono::steady_clock::now();
  if (side == "reader") {
    TDecodedImage image;
    MakeReader(format)->Read(stream, image);
    benchmark::DoNotOptimize(image.ScanLine(0));
  } else {
    TRgbaImage image = DecodeWithLibrary(format, bytes);
    benchmark::DoNotOptimize(image.Row(0));
  }
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
  // The parent reads this line through a pipe and parses it with strtod.
  std::printf("%lld\n", static_cast<long long>(elapsed.count()));
  return 0;
}

// The decode time that one fresh process of this program reports, in seconds.
double TimeInFreshProcess(const char* side, TFormat format, const std::string& path) {
  // channel[0] is the read end, channel[1] the write end.
  int channel[2];
  if (pipe(channel) != 0) throw std::runtime_error("pipe");
  const std::string formatText = std::to_string(static_cast<int>(format));
  const pid_t child = fork();
  if (child == 0) {
    // The child's standard output becomes the pipe's write end, so DecodeOnce's printf goes to the
    // parent.
    dup2(channel[1], STDOUT_FILENO);
    close(channel[0]);
    close(channel[1]);
    // /proc/self/exe is the running executable on Linux; with these arguments main sees argc 5 and
    // calls DecodeOnce.
    execl("/proc/self/exe", "bench_decode", kDecodeOnce, side, formatText.c_str(), path.c_str(), nullptr);
    // Reached only if execl fails; the status 127 makes the parent throw.
    _exit(127);
  }
  // The parent closes its write end so that read returns 0 once the child exits.
  close(channel[1]);
  char text[64] = {};
  size_t got = 0;
  // Reads until end of file or until 63 bytes, keeping a terminating zero for strtod.
  for (ssize_t n; got < sizeof text - 1 && (n = read(channel[0], text + got, sizeof text - 1 - got)) > 0;)
    got += static_cast<size_t>(n);
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A crash, a failed exec or a nonzero exit all become an exception.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("the decoding process failed");
  // The child prints nanoseconds; 1e-9 converts them to seconds.
  return std::strtod(text, nullptr) * 1e-9;
}

// Arguments: format, scale. Each iteration starts two processes of this program, one
// decoding with our reader and one with the library alone, in alternating order; the
// counters give the median first-decode time of each in ms and their ratio.
void BM_FirstDecodeInAFreshProcess(benchmark::State& state) {
  const auto format = static_cast<TFormat>(state.range(0));
  const std::string& bytes = StripBytes(format, static_cast<int>(state.range(1)));
  // mkstemp replaces the six X's with a unique name and creates the file.
  char path[] = "/tmp/qb-bench-strip-XXXXXX";
  const int fd = mkstemp(path);
  // A short write counts as failure, like a failed mkstemp.
  if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    state.SkipWithError("cannot write the strip file");
    return;
  }
  close(fd);
  std::vector<double> ours, library;
  bool oursFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      if ((turn == 0) == oursFirst) {
        ours.push_back(TimeInFreshProcess("reader", format, path));
      } else {
        library.push_back(TimeInFreshProcess("library", format, path));
      }
    }
    oursFirst = !oursFirst;
  }
  // The strip file is removed only after every child process has read it.
  unlink(path);
  ReportAgainstLibrary(state, ours, library);
}
// Real time, since the decoding happens in child processes.
BENCHMARK(BM_FirstDecodeInAFreshProcess)
    ->ArgNames({"format(0=jpeg,1=png,2=gif)", "scale"})
    ->ArgsProduct({{kJpeg, kPng, kGif}, {1, 2}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // The child's arguments are handled before benchmark::Initialize, which would otherwise see them
  // as unknown flags.
  if (argc == 5 && std::strcmp(argv[1], kDecodeOnce) == 0)
    return DecodeOnce(argv[2], static_cast<TFormat>(std::atoi(argv[3])), argv[4]);
  benchmark::Initialize(&argc, argv);
  // Exits with 1 on any argument the benchmark library does not recognise.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
