#include "platform/runtime/exception.h"
#include "platform/ui/icon_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const char* path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream bytes;
  bytes << file.rdbuf();
  return bytes.str();
}

void PutU16(std::string& bytes, uint16_t value) {
  bytes += static_cast<char>(value & 0xFF);
  bytes += static_cast<char>(value >> 8);
}

void PutU32(std::string& bytes, uint32_t value) {
  PutU16(bytes, static_cast<uint16_t>(value & 0xFFFF));
  PutU16(bytes, static_cast<uint16_t>(value >> 16));
}

// An icon file of one 2 x 2 32-bit DIB image whose alpha bytes are all 0, so that its
// AND mask says what is transparent: the top-left pixel only.
std::string TwoByTwoIconWithMask() {
  std::string image;
  PutU32(image, 40);
  PutU32(image, 2);
  PutU32(image, 4);  // doubled height
  PutU16(image, 1);
  PutU16(image, 32);
  PutU32(image, 0);
  for (int i = 0; i < 5; ++i) PutU32(image, 0);
  // Rows bottom up, BGRA: bottom row blue, blue; top row red, green.
  const unsigned char colours[] = {255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 255, 0, 0};
  image.append(reinterpret_cast<const char*>(colours), sizeof colours);
  // Mask rows bottom up, each padded to 4 bytes: bottom row opaque, top-left transparent.
  const unsigned char mask[] = {0x00, 0, 0, 0, 0x80, 0, 0, 0};
  image.append(reinterpret_cast<const char*>(mask), sizeof mask);

  std::string file;
  PutU16(file, 0);
  PutU16(file, 1);
  PutU16(file, 1);
  file += static_cast<char>(2);
  file += static_cast<char>(2);
  file += std::string(2, '\0');
  PutU16(file, 1);
  PutU16(file, 32);
  PutU32(file, static_cast<uint32_t>(image.size()));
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
  EXPECT_EQ(sides, (std::vector<int>{256, 128, 48, 40, 32, 24, 20, 16}));
}

TEST(IconFileTest, DecodesABottomUpDibAndTakesAlphaFromTheMaskWhenItHasNone) {
  std::vector<TGObjectRef<GdkPixbuf>> images = ReadIconImages(TwoByTwoIconWithMask());
  ASSERT_EQ(images.size(), 1u);
  const guchar* pixels = gdk_pixbuf_get_pixels(images[0].Get());
  const int stride = gdk_pixbuf_get_rowstride(images[0].Get());
  const guchar* top = pixels;
  const guchar* bottom = pixels + stride;
  EXPECT_EQ(std::vector<int>(top, top + 8), (std::vector<int>{255, 0, 0, 0, 0, 255, 0, 255}));
  EXPECT_EQ(std::vector<int>(bottom, bottom + 8), (std::vector<int>{0, 0, 255, 255, 0, 0, 255, 255}));
}

TEST(IconFileTest, EveryTruncationOfAnIconFailsCleanly) {
  const std::string whole = TwoByTwoIconWithMask();
  for (size_t length = 0; length < whole.size(); ++length) {
    EXPECT_THROW(ReadIconImages(whole.substr(0, length)), Exception) << length;
  }
  const std::string icon = ReadFile(QB_MAIN_ICON);
  for (size_t length : {size_t{5}, size_t{100}, icon.size() / 2, icon.size() - 1}) {
    EXPECT_THROW(ReadIconImages(icon.substr(0, length)), Exception) << length;
  }
}

}  // namespace
