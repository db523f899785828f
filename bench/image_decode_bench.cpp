// Decoding a strip, alone, in each format and at two strip sizes; and reading a decoded
// strip back pixel by pixel, as the viewer's conversion does.

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/runtime/streams.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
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
  int Width, Height;
  std::vector<uint8_t> Index;
  std::vector<GifColorType> Palette;
};

TPicture DrawStrip(int width, int height) {
  TPicture p{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height, 0), {}};
  p.Palette = {{255, 255, 255}, {0, 0, 0}, {240, 200, 60}, {200, 60, 40}, {60, 110, 200}, {250, 220, 180},
               {90, 160, 70}, {150, 150, 150}};
  const int firstSky = static_cast<int>(p.Palette.size());
  for (int i = 0; i < 32; ++i)
    p.Palette.push_back({static_cast<GifByteType>(120 + i * 3), static_cast<GifByteType>(170 + i * 2), 250});
  while (p.Palette.size() < 64) p.Palette.push_back({0, 0, 0});

  auto put = [&](int x, int y, uint8_t index) {
    if (x >= 0 && y >= 0 && x < width && y < height) p.Index[static_cast<size_t>(y) * width + x] = index;
  };
  const int scale = width / 900;
  uint32_t grain = 1;
  const int margin = 8 * scale, border = 3 * scale, panelWidth = (width - 4 * margin) / 3;
  for (int panel = 0; panel < 3; ++panel) {
    const int left = margin + panel * (panelWidth + margin), top = margin, bottom = height - margin;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < left + panelWidth; ++x) {
        const bool edge = x < left + border || x >= left + panelWidth - border || y < top + border || y >= bottom - border;
        uint8_t index = edge ? 1 : 0;
        if (!edge && panel == 1 && y < height / 2) index = static_cast<uint8_t>(firstSky + (y - top) * 32 / (height / 2));
        if (!edge && panel == 2 && y < height * 2 / 3) {
          grain = grain * 1103515245u + 12345u;
          index = (grain >> 16) % 5 == 0 ? 7 : 0;
        }
        put(x, y, index);
      }
    // A figure: a head, a body and an outline.
    const int cx = left + panelWidth / 2 + (panel - 1) * 40 * scale, cy = height / 2;
    const int r = 45 * scale;
    for (int y = -r - border; y <= r + border; ++y)
      for (int x = -r - border; x <= r + border; ++x) {
        const int d = x * x + y * y;
        if (d <= r * r) put(cx + x, cy - r / 2 + y, 5);
        else if (d <= (r + border) * (r + border)) put(cx + x, cy - r / 2 + y, 1);
      }
    for (int y = cy + r / 2; y < height - margin - border; ++y)
      for (int x = cx - r; x < cx + r; ++x) put(x, y, (x - cx + r < border || cx + r - x <= border) ? 1 : 3 + panel);
    // Hatching on the floor and a speech balloon with lettering.
    for (int y = height - margin - 40 * scale; y < height - margin - border; ++y)
      for (int x = left + border; x < left + panelWidth / 3; ++x)
        if ((x + y) % (6 * scale) == 0) put(x, y, 1);
    for (int line = 0; line < 3; ++line)
      for (int x = left + 20 * scale; x < left + panelWidth - 20 * scale; ++x)
        for (int y = 0; y < 5 * scale; ++y)
          if ((x / (3 * scale)) % 4 != 3 && (x * 7 + line) % 11 < 8) put(x, margin + (20 + line * 14) * scale + y, 1);
  }
  return p;
}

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
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* output = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &output, &size);
  info.image_width = static_cast<JDIMENSION>(p.Width);
  info.image_height = static_cast<JDIMENSION>(p.Height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 90, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = rgb.data() + static_cast<size_t>(info.next_scanline) * p.Width * 3;
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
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
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr))
    throw std::runtime_error(image.message);
  bytes.resize(size);
  return bytes;
}

int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

std::string EncodeGif(const TPicture& p) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendGifBytes, &error);
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(p.Palette.size()), p.Palette.data());
  EGifPutScreenDesc(gif, p.Width, p.Height, 8, 0, map);
  EGifPutImageDesc(gif, 0, 0, p.Width, p.Height, false, nullptr);
  std::vector<GifPixelType> row(static_cast<size_t>(p.Width));
  for (int y = 0; y < p.Height; ++y) {
    row.assign(p.Index.begin() + static_cast<long>(y) * p.Width, p.Index.begin() + static_cast<long>(y + 1) * p.Width);
    EGifPutLine(gif, row.data(), p.Width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

enum TFormat { kJpeg, kPng, kGif };

// The strip bytes of each format at width 900 (scale 1) and 1800 (scale 2).
const std::string& StripBytes(TFormat format, int scale) {
  static const std::string kStrips[3][2] = {
      {EncodeJpeg(DrawStrip(900, 300)), EncodeJpeg(DrawStrip(1800, 600))},
      {EncodePng(DrawStrip(900, 300)), EncodePng(DrawStrip(1800, 600))},
      {EncodeGif(DrawStrip(900, 300)), EncodeGif(DrawStrip(1800, 600))},
  };
  return kStrips[format][scale - 1];
}

std::unique_ptr<TImageReader> MakeReader(TFormat format) {
  if (format == kJpeg) return std::make_unique<TJpegReader>();
  if (format == kPng) return std::make_unique<TPngReader>();
  return std::make_unique<TGifReader>();
}

// Arguments: format, scale (1: 900 × 300, 2: 1800 × 600).
void BM_Decode(benchmark::State& state) {
  const auto format = static_cast<TFormat>(state.range(0));
  const std::string& bytes = StripBytes(format, static_cast<int>(state.range(1)));
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  const auto reader = MakeReader(format);
  int64_t pixels = 0;
  for (auto _ : state) {
    stream.SetPosition(0);
    TDecodedImage image;
    reader->Read(stream, image);
    benchmark::DoNotOptimize(image.ScanLine(0));
    pixels += int64_t{image.Width()} * image.Height();
  }
  state.SetItemsProcessed(pixels);
  state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024.0;
}
BENCHMARK(BM_Decode)
    ->ArgNames({"format(0=jpeg,1=png,2=gif)", "scale"})
    ->ArgsProduct({{kJpeg, kPng, kGif}, {1, 2}})
    ->Unit(benchmark::kMillisecond);

// The viewer's conversion reads every pixel through Colors; this is that read alone.
void BM_ReadEveryPixel(benchmark::State& state) {
  const std::string& bytes = StripBytes(kPng, static_cast<int>(state.range(0)));
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  stream.SetPosition(0);
  TDecodedImage image;
  TPngReader().Read(stream, image);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (int32_t y = 0; y < image.Height(); ++y)
      for (int32_t x = 0; x < image.Width(); ++x) {
        const TColor16 c = image.Colors(x, y);
        sum += (c.Red >> 8) + (c.Green >> 8) + (c.Blue >> 8);
      }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * int64_t{image.Width()} * image.Height());
}
BENCHMARK(BM_ReadEveryPixel)->ArgName("scale")->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
