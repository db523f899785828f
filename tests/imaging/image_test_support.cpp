/*
 * Helpers for image decoder tests: reading test files, decoding bytes with one of the project's
 * readers or with gdk-pixbuf, each answering the image or the error message, and comparing a
 * decoded image with a gdk-pixbuf reference pixel by pixel.
 */
#include "image_test_support.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/streams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

// QB_TESTDATA is a path given at build time.
std::filesystem::path TestImagesDir() { return std::filesystem::path(QB_TESTDATA) / "images"; }

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  EXPECT_TRUE(file) << "cannot read " << path;
  // A file that cannot be opened is reported as a test failure and answers empty bytes.
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

std::variant<TDecodedImage, std::string> Decode(TImageReader& reader, const std::string& bytes) {
  TMemoryStream stream;
  stream.Write(bytes.data(), bytes.size());
  // Rewound so the reader starts at the first written byte.
  stream.SetPosition(0);
  TDecodedImage image;
  try {
    reader.Read(stream, image);
  } catch (const Exception& error) {
    return error.Message();
  }
  return image;
}

std::variant<TPixbuf, std::string> DecodeWithPixbuf(const std::string& bytes) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  bool ok = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(bytes.data()), bytes.size(), &error);
  // Close even after a failed write, which the loader requires before it is released.
  ok = gdk_pixbuf_loader_close(loader, ok ? &error : nullptr) && ok;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::variant<TPixbuf, std::string> result = std::string("gdk-pixbuf gave no image");
  // The pixbuf belongs to the loader, which is released below, so an extra reference is taken
  // before wrapping it.
  if (pixbuf) result = TPixbuf(GDK_PIXBUF(g_object_ref(pixbuf)));
  // An error wins over an image, even when the loader produced one.
  if (error) {
    result = std::string(error->message);
    g_error_free(error);
  }
  g_object_unref(loader);
  return result;
}

std::variant<TPixbuf, std::string> DecodeFileWithPixbuf(const std::filesystem::path& path) {
  GError* error = nullptr;
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), &error);
  // gdk_pixbuf_new_from_file answers a new reference, wrapped without adding another.
  if (pixbuf) return TPixbuf(pixbuf);
  std::string message = error ? error->message : "gdk-pixbuf gave no image";
  if (error) g_error_free(error);
  return message;
}

void ExpectSamePixels(const TDecodedImage& image, GdkPixbuf* reference, int tolerance) {
  ASSERT_EQ(image.Width(), gdk_pixbuf_get_width(reference));
  ASSERT_EQ(image.Height(), gdk_pixbuf_get_height(reference));
  ASSERT_EQ(gdk_pixbuf_get_bits_per_sample(reference), 8);
  const int channels = gdk_pixbuf_get_n_channels(reference);
  const int stride = gdk_pixbuf_get_rowstride(reference);
  const guchar* pixels = gdk_pixbuf_read_pixels(reference);
  int differences = 0;
  for (int32_t y = 0; y < image.Height(); ++y)
    for (int32_t x = 0; x < image.Width(); ++x) {
      const guchar* p = pixels + y * stride + x * channels;
      const int alpha = channels == 4 ? p[3] : 255;
      const TColor16 c = image.Colors(x, y);
      // Only the high byte of each 16-bit channel is compared.
      const int got[] = {c.Red >> 8, c.Green >> 8, c.Blue >> 8, c.Alpha >> 8};
      bool same = got[3] == alpha;
      // Alpha must match exactly; colour channels may differ by `tolerance`, and are not compared
      // at all where the reference is fully transparent.
      for (int i = 0; i < 3 && alpha != 0; ++i) same = same && std::abs(got[i] - p[i]) <= tolerance;
      // Only the first three differing pixels are reported; the total is checked below.
      if (!same && ++differences <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << got[0] << "," << got[1] << "," << got[2] << ","
                      << got[3] << " but the reference has " << int{p[0]} << "," << int{p[1]} << ","
                      << int{p[2]} << "," << alpha;
    }
  EXPECT_EQ(differences, 0);
}
