// Colours of images made here with the formats' own encoders: JPEG colour spaces the
// sample files lack, and the placement and transparency of a GIF's first frame.

#include "image_test_support.h"

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>

namespace {

// A 64 × 48 JPEG in `colorSpace` (JCS_GRAYSCALE, JCS_RGB or JCS_CMYK) with smooth
// gradients in every component. libjpeg writes CMYK with an Adobe marker, as Adobe's
// inverted CMYK.
std::string EncodeJpeg(J_COLOR_SPACE colorSpace, int components) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* output = nullptr;
  unsigned long outputSize = 0;
  jpeg_mem_dest(&info, &output, &outputSize);
  info.image_width = 64;
  info.image_height = 48;
  info.input_components = components;
  info.in_color_space = colorSpace;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(64 * static_cast<size_t>(components));
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < 64; ++x)
      for (int c = 0; c < components; ++c)
        row[static_cast<size_t>(x * components + c)] =
            static_cast<JSAMPLE>((x * 4 * (c + 1) + info.next_scanline * 5 * (3 - c % 3)) % 256);
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(output), outputSize);
  std::free(output);
  return bytes;
}

TEST(JpegColour, EveryColourSpaceGivesTheReferenceRgb) {
  const struct {
    J_COLOR_SPACE Space;
    int Components;
    int Tolerance;  // CMYK to RGB rounds; the reference truncates
  } kCases[] = {{JCS_GRAYSCALE, 1, 0}, {JCS_RGB, 3, 0}, {JCS_CMYK, 4, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Components);
    const std::string bytes = EncodeJpeg(c.Space, c.Components);
    TJpegReader reader;
    auto ours = Decode(reader, bytes);
    auto reference = DecodeWithPixbuf(bytes);
    ASSERT_TRUE(std::holds_alternative<TDecodedImage>(ours)) << std::get<std::string>(ours);
    ASSERT_TRUE(std::holds_alternative<TPixbuf>(reference));
    ExpectSamePixels(std::get<TDecodedImage>(ours), std::get<TPixbuf>(reference).get(), c.Tolerance);
  }
}

struct TGifFrame {
  int Left, Top, Width, Height;
  std::vector<GifPixelType> Pixels;  // Width × Height palette indexes
};

int AppendGifBytes(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
  return length;
}

// A GIF with a screen of `width` × `height`, the palette red, green, blue, white (or its
// first two colours only), and one frame after a graphics control extension naming
// `transparentIndex` (-1: none). giflib codes at least two bits per pixel, so indexes 2
// and 3 stay in the data even with the two-colour palette.
std::string EncodeGif(int width, int height, int transparentIndex, const TGifFrame& frame, int colours = 4) {
  std::string bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, AppendGifBytes, &error);
  const GifColorType palette[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(colours, palette);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, width, height, 2, 0, map);
  GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, transparentIndex};
  GifByteType extension[4];
  EGifGCBToExtension(&control, extension);
  EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
  EGifPutImageDesc(gif, frame.Left, frame.Top, frame.Width, frame.Height, false, nullptr);
  std::vector<GifPixelType> row;
  for (int y = 0; y < frame.Height; ++y) {
    row.assign(frame.Pixels.begin() + y * frame.Width, frame.Pixels.begin() + (y + 1) * frame.Width);
    EGifPutLine(gif, row.data(), frame.Width);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

struct TExpected {
  int X, Y;
  TColor16 Color;
};

constexpr uint16_t kFull = 65535;

void ExpectColours(const TDecodedImage& image, const std::vector<TExpected>& expected) {
  for (const TExpected& e : expected) {
    const TColor16 c = image.Colors(e.X, e.Y);
    EXPECT_EQ(c.Red, e.Color.Red) << e.X << "," << e.Y;
    EXPECT_EQ(c.Green, e.Color.Green) << e.X << "," << e.Y;
    EXPECT_EQ(c.Blue, e.Color.Blue) << e.X << "," << e.Y;
    EXPECT_EQ(c.Alpha, e.Color.Alpha) << e.X << "," << e.Y;
  }
}

TEST(GifColour, FirstFrameStandsAtItsOffsetOnATransparentScreen) {
  // A 2 × 2 frame at (1, 1) of a 4 × 3 screen; index 2 (blue) is transparent.
  const std::string bytes = EncodeGif(4, 3, 2, {1, 1, 2, 2, {0, 2, 3, 1}});
  TGifReader reader;
  auto result = Decode(reader, bytes);
  ASSERT_TRUE(std::holds_alternative<TDecodedImage>(result)) << std::get<std::string>(result);
  const TDecodedImage& image = std::get<TDecodedImage>(result);
  ASSERT_EQ(image.Width(), 4);
  ASSERT_EQ(image.Height(), 3);
  ExpectColours(image, {
                           {0, 0, {0, 0, 0, 0}},
                           {3, 2, {0, 0, 0, 0}},
                           {1, 1, {kFull, 0, 0, kFull}},
                           {2, 1, {0, 0, kFull, 0}},  // transparent, yet still blue
                           {1, 2, {kFull, kFull, kFull, kFull}},
                           {2, 2, {0, kFull, 0, kFull}},
                       });
}

TEST(GifColour, AFrameReachingPastTheScreenIsCutOff) {
  // A 3 × 3 frame at (2, 1) of a 3 × 2 screen: only its top-left column-pair row lands.
  const std::string bytes = EncodeGif(3, 2, -1, {2, 1, 3, 3, {1, 2, 3, 0, 0, 0, 3, 3, 3}});
  TGifReader reader;
  auto result = Decode(reader, bytes);
  ASSERT_TRUE(std::holds_alternative<TDecodedImage>(result)) << std::get<std::string>(result);
  const TDecodedImage& image = std::get<TDecodedImage>(result);
  ASSERT_EQ(image.Width(), 3);
  ASSERT_EQ(image.Height(), 2);
  ExpectColours(image, {
                           {2, 1, {0, kFull, 0, kFull}},
                           {1, 1, {0, 0, 0, 0}},
                           {2, 0, {0, 0, 0, 0}},
                       });
}

TEST(GifColour, AnIndexBeyondThePaletteReadsOpaqueBlack) {
  const std::string bytes = EncodeGif(3, 1, -1, {0, 0, 3, 1, {1, 2, 3}}, 2);
  TGifReader reader;
  auto result = Decode(reader, bytes);
  ASSERT_TRUE(std::holds_alternative<TDecodedImage>(result)) << std::get<std::string>(result);
  ExpectColours(std::get<TDecodedImage>(result), {
                                                     {0, 0, {0, kFull, 0, kFull}},
                                                     {1, 0, {0, 0, 0, kFull}},
                                                     {2, 0, {0, 0, 0, kFull}},
                                                 });
}

}  // namespace
