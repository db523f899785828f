/*
 * Checks TDecodedImage: a new image has no size and grows to transparent black, a move leaves the
 * source empty, eight-bit RGBA scan-line bytes read as 16-bit channels and are written back from
 * their high bytes, and impossible sizes throw with a message while the image keeps its pixels.
 */
#include "platform/imaging/decoded_image.h"

#include "platform/runtime/exception.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(DecodedImage, StartsEmptyAndSizesToTransparentBlack) {
  TDecodedImage image;
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  image.SetSize(3, 2);
  EXPECT_EQ(image.Width(), 3);
  EXPECT_EQ(image.Height(), 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      const TColor16 c = image.Colors(x, y);
      EXPECT_EQ(c.Red | c.Green | c.Blue | c.Alpha, 0);
    }
  // A zero width with a nonzero height is accepted and kept as given.
  image.SetSize(0, 5);
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 5);
}

TEST(DecodedImage, MovingLeavesTheSourceEmpty) {
  TDecodedImage source;
  source.SetSize(2, 1);
  source.SetColors(1, 0, TColor16{0, 0, 65535, 65535});
  TDecodedImage target(std::move(source));
  // A moved-from image reports zero width and height.
  EXPECT_EQ(source.Width() + source.Height(), 0);
  EXPECT_EQ(target.Width(), 2);
  EXPECT_EQ(target.Colors(1, 0).Blue, 65535);
  source = std::move(target);
  EXPECT_EQ(target.Width() + target.Height(), 0);
  EXPECT_EQ(source.Colors(1, 0).Blue, 65535);
}

TEST(DecodedImage, EightBitValuesReadAsSixteenBitChannels) {
  TDecodedImage image;
  image.SetSize(2, 2);
  // Four bytes a pixel: red, green, blue, alpha. Each 8-bit value v reads as v*257, so 1 gives 257
  // and 128 gives 32896.
  const uint8_t row[] = {255, 1, 0, 128, 10, 20, 30, 40};
  std::memcpy(image.ScanLine(1), row, sizeof row);
  const TColor16 first = image.Colors(0, 1);
  EXPECT_EQ(first.Red, 65535);
  EXPECT_EQ(first.Green, 257);
  EXPECT_EQ(first.Blue, 0);
  EXPECT_EQ(first.Alpha, 32896);
  EXPECT_EQ(image.Colors(1, 1).Alpha, 40 * 257);
  // The top row was never written and is still all zero.
  EXPECT_EQ(image.Colors(1, 0).Alpha, 0);

  // Writing keeps only each channel's high byte: 0xABFF gives 0xAB and 0x00FF gives 0x00, not a
  // rounded value.
  image.SetColors(1, 0, TColor16{0xABFF, 0x0100, 0x00FF, 0xFFFF});
  const uint8_t* top = image.ScanLine(0) + 4;
  EXPECT_EQ(top[0], 0xAB);
  EXPECT_EQ(top[1], 0x01);
  EXPECT_EQ(top[2], 0x00);
  EXPECT_EQ(top[3], 0xFF);
}

TEST(DecodedImage, RefusesImpossibleSizesAndKeepsItsPixels) {
  TDecodedImage image;
  image.SetSize(1, 1);
  image.SetColors(0, 0, TColor16{65535, 0, 0, 65535});
  const struct {
    int32_t Width, Height;
    const char* Message;
  } kCases[] = {
      {-1, 1, "Invalid image size: -1 x 1"},
      {1, -5, "Invalid image size: 1 x -5"},
      {65535, 65535, "Image too large: 65535 x 65535"},
      {INT32_MAX, INT32_MAX, "Image too large: 2147483647 x 2147483647"},
  };
  for (const auto& c : kCases) {
    try {
      image.SetSize(c.Width, c.Height);
      ADD_FAILURE() << c.Width << " x " << c.Height << " was accepted";
    } catch (const Exception& error) {
      EXPECT_EQ(error.Message(), c.Message);
    }
    // A refused size leaves the 1 x 1 image and its red pixel as they were.
    EXPECT_EQ(image.Width(), 1);
    EXPECT_EQ(image.Colors(0, 0).Red, 65535);
  }
}
