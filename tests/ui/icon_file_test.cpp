/*
 * Checks ReadIconImages, which turns the bytes of an icon file into one GdkPixbuf per stored
 * image. The program icon, read whole from QB_MAIN_ICON, is checked for the count, order and sides
 * of its images, and its PNG-compressed first image is compared with GdkPixbuf's own PNG loader.
 * TwoByTwoIconWithMask builds a minimal icon by hand with the little-endian PutU16 and PutU32 to
 * check bottom-up row order and alpha taken from the AND mask. Every prefix of that icon, and some
 * of the program icon, must raise Exception.
 */
#include "platform/runtime/exception.h"
#include "platform/ui/icon_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reads the file's bytes whole, in binary mode so that nothing is translated.
std::string ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

// Appends the value little-endian: 0x1234 gives the bytes 0x34, 0x12.
void PutU16(std::string& bytes, uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}

void PutU32(std::string& bytes, uint32_t value) {
  // The low 16 bits go first, so all four bytes come out least significant first.
  PutU16(bytes, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(bytes, static_cast<uint16_t>(value >> 16));
}

// An icon file of one 2 x 2 32-bit DIB image whose alpha bytes are all 0, so that its
// AND mask says what is transparent: the top-left pixel only.
std::string TwoByTwoIconWithMask() {
  std::string image;
  // A 40-byte BITMAPINFOHEADER whose height counts the colour rows and the mask rows together.
  PutU32(image, 40);
  PutU32(image, 2);
  PutU32(image, 4);  // doubled height
  PutU16(image, 1);
  PutU16(image, 32);
  PutU32(image, 0);
  // These five zero fields finish the 40 bytes: 4 + 4 + 4 + 2 + 2 + 4 = 20 before them and 5 * 4 =
  // 20 here.
  for (int i = 0; i < 5; ++i) PutU32(image, 0);
  // Rows bottom up, BGRA: bottom row blue, blue; top row red, green.
  const unsigned char colours[] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
  image.append(reinterpret_cast<const char*>(colours), sizeof colours);
  // Mask rows bottom up, each padded to 4 bytes: bottom row opaque, top-left transparent.
  const unsigned char mask[] = {0x00, 0, 0, 0, 0x80, 0, 0, 0};
  // 0x80 sets the leftmost bit of the second mask row, which is the top row, so only the top-left
  // pixel is marked transparent.
  image.append(reinterpret_cast<const char*>(mask), sizeof mask);

  std::string file;
  // The 6-byte icon header: reserved 0, type 1, one image.
  PutU16(file, 0);
  PutU16(file, 1);
  PutU16(file, 1);
  // The 16-byte directory entry: width and height 2, colour count and reserved byte 0, one plane,
  // 32 bits, the image's byte size, then its offset.
  file += static_cast<char>(2);
  file += static_cast<char>(2);
  file += std::string(2, '\0');
  PutU16(file, 1);
  PutU16(file, 32);
  PutU32(file, static_cast<uint32_t>(image.size()));
  // The image starts at 22 = 6 header bytes + 16 directory bytes, right after the only entry.
  PutU32(file, 22);
  return file + image;
}

TEST(IconFileTest, ReadsAllEightImagesOfTheProgramIcon) {
  std::vector<TGObjectRef<GdkPixbuf>> images = ReadIconImages(ReadFile(QB_MAIN_ICON));
  std::vector<int> sides;
  for (const auto& image : images) {
    EXPECT_EQ(gdk_pixbuf_get_width(image.Get()), gdk_pixbuf_get_height(image.Get()));
    EXPECT_TRUE(gdk_pixbuf_get_has_alpha(image.Get()));
    sides.push_back(gdk_pixbuf_get_width(image.Get()));
  }
  // The images come back in the file's order, one per directory entry.
  EXPECT_EQ(sides, (std::vector<int>{256, 128, 48, 40, 32, 24, 20, 16}));
}

// The PNG-compressed image of the program icon reads to the pixels that GdkPixbuf's own
// PNG loader makes of the same bytes.
TEST(IconFileTest, ReadsThePngImageAsGdkPixbufDoes) {
  const std::string icon = ReadFile(QB_MAIN_ICON);
  ASSERT_GE(icon.size(), 22u);
  const auto u32 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(icon[at])) | static_cast<uint32_t>(static_cast<uint8_t>(icon[at + 1])) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(icon[at + 2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(icon[at + 3])) << 24;
  };
  // The first directory entry holds its image's byte size at byte 14 and its data offset at byte
  // 18, so this cuts out the first image's bytes, which the test treats as the PNG one.
  const std::string png = icon.substr(u32(18), u32(14));
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  ASSERT_NE(loader, nullptr);
  ASSERT_TRUE(gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), nullptr));
  ASSERT_TRUE(gdk_pixbuf_loader_close(loader, nullptr));
  // AddRef is needed because the loader owns the pixbuf and is released on the next line.
  TGObjectRef<GdkPixbuf> expected(gdk_pixbuf_loader_get_pixbuf(loader), TGObjectRef<GdkPixbuf>::TTake::AddRef);
  g_object_unref(loader);

  std::vector<TGObjectRef<GdkPixbuf>> images = ReadIconImages(icon);
  ASSERT_FALSE(images.empty());
  GdkPixbuf* actual = images[0].Get();
  ASSERT_EQ(gdk_pixbuf_get_width(actual), gdk_pixbuf_get_width(expected.Get()));
  ASSERT_EQ(gdk_pixbuf_get_height(actual), gdk_pixbuf_get_height(expected.Get()));
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(expected.Get()));
  // Only width * 4 bytes of each row are compared, since the rowstride may add padding that
  // differs between the two pixbufs.
  const int rowBytes = gdk_pixbuf_get_width(actual) * 4;
  for (int y = 0; y < gdk_pixbuf_get_height(actual); ++y) {
    const guchar* want = gdk_pixbuf_get_pixels(expected.Get()) + y * gdk_pixbuf_get_rowstride(expected.Get());
    const guchar* got = gdk_pixbuf_get_pixels(actual) + y * gdk_pixbuf_get_rowstride(actual);
    ASSERT_EQ(std::vector<guchar>(got, got + rowBytes), std::vector<guchar>(want, want + rowBytes)) << "row " << y;
  }
}

TEST(IconFileTest, DecodesABottomUpDibAndTakesAlphaFromTheMaskWhenItHasNone) {
  std::vector<TGObjectRef<GdkPixbuf>> images = ReadIconImages(TwoByTwoIconWithMask());
  ASSERT_EQ(images.size(), 1u);
  const guchar* pixels = gdk_pixbuf_get_pixels(images[0].Get());
  const int stride = gdk_pixbuf_get_rowstride(images[0].Get());
  const guchar* top = pixels;
  const guchar* bottom = pixels + stride;
  // The output is top-down RGBA, so the top row, stored last, comes first; the top-left pixel
  // keeps its red with alpha 0 from the mask, and every other pixel gets alpha 255.
  EXPECT_EQ(std::vector<int>(top, top + 8), (std::vector<int>{255, 0, 0, 0, 0, 255, 0, 255}));
  EXPECT_EQ(std::vector<int>(bottom, bottom + 8), (std::vector<int>{0, 0, 255, 255, 0, 0, 255, 255}));
}

TEST(IconFileTest, EveryTruncationOfAnIconFailsCleanly) {
  const std::string whole = TwoByTwoIconWithMask();
  for (size_t length = 0; length < whole.size(); ++length) {
    // Each prefix shorter than the whole file, from length 0 up, must throw Exception.
    EXPECT_THROW(ReadIconImages(whole.substr(0, length)), Exception) << length;
  }
  const std::string icon = ReadFile(QB_MAIN_ICON);
  // These lengths cut the program icon inside its 6-byte header, inside its directory, midway
  // through the image data and at the last byte.
  for (size_t length : {size_t{5}, size_t{100}, icon.size() / 2, icon.size() - 1}) {
    EXPECT_THROW(ReadIconImages(icon.substr(0, length)), Exception) << length;
  }
}

}  // namespace
