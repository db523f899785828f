#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

// The colour of one pixel with four 16-bit channels. An 8-bit value v reads as v × 257,
// so 255 reads 65535 and the upper byte of a channel is always the 8-bit value.
struct TColor16 {
  uint16_t Red, Green, Blue, Alpha;
};

// An image decoded into memory: Width × Height pixels, each stored as four bytes, red,
// green, blue and alpha, rows top to bottom without padding. A reader sizes it and fills
// its rows; the viewer reads it back one pixel at a time through Colors.
class TDecodedImage {
public:
  // The largest number of pixels an image may hold (a 16384 × 8192 image, 512 MiB of
  // pixels). It keeps a damaged or hostile header from asking for gigabytes.
  static constexpr int64_t kMaxPixels = int64_t{1} << 27;
  static constexpr int32_t kBytesPerPixel = 4;

  // An empty image of 0 × 0 pixels.
  TDecodedImage() = default;
  // Moving takes the pixels over and leaves the source empty (0 × 0).
  TDecodedImage(TDecodedImage&& other) noexcept { *this = std::move(other); }
  TDecodedImage& operator=(TDecodedImage&& other) noexcept {
    FWidth = std::exchange(other.FWidth, 0);
    FHeight = std::exchange(other.FHeight, 0);
    FPixels = std::move(other.FPixels);
    return *this;
  }
  TDecodedImage(const TDecodedImage&) = delete;
  TDecodedImage& operator=(const TDecodedImage&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }

  // Gives the image width × height pixels, every one of them 0, 0, 0, 0 (transparent
  // black); the old pixels are dropped. A zero width or height gives an image without
  // pixels. Raises Exception for a negative size, for more than kMaxPixels pixels and
  // ("Out of memory for an image of W x H pixels") when the memory cannot be had; the
  // image is then left as it was.
  void SetSize(int32_t width, int32_t height);

  // The colour at column x, row y, each channel the stored byte × 257. x and y must lie
  // inside the image; nothing is checked.
  TColor16 Colors(int32_t x, int32_t y) const {
    const uint8_t* p = FPixels.get() + PixelOffset(x, y);
    return {static_cast<uint16_t>(p[0] * 257u), static_cast<uint16_t>(p[1] * 257u),
            static_cast<uint16_t>(p[2] * 257u), static_cast<uint16_t>(p[3] * 257u)};
  }

  // Sets the pixel at column x, row y to the upper byte of each channel. x and y must
  // lie inside the image; nothing is checked.
  void SetColors(int32_t x, int32_t y, TColor16 color) {
    uint8_t* p = FPixels.get() + PixelOffset(x, y);
    p[0] = static_cast<uint8_t>(color.Red >> 8);
    p[1] = static_cast<uint8_t>(color.Green >> 8);
    p[2] = static_cast<uint8_t>(color.Blue >> 8);
    p[3] = static_cast<uint8_t>(color.Alpha >> 8);
  }

  // Row y, 0 <= y < Height(), as Width() × 4 bytes of red, green, blue, alpha. The
  // pointer stays valid until the next SetSize or the image's end; nothing is checked.
  uint8_t* ScanLine(int32_t y) { return FPixels.get() + PixelOffset(0, y); }
  const uint8_t* ScanLine(int32_t y) const { return FPixels.get() + PixelOffset(0, y); }

private:
  struct TFree {
    void operator()(uint8_t* p) const { std::free(p); }
  };

  size_t PixelOffset(int32_t x, int32_t y) const {
    return (static_cast<size_t>(y) * static_cast<size_t>(FWidth) + static_cast<size_t>(x)) *
           kBytesPerPixel;
  }

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  // Zeroed by calloc, which for large images maps fresh zero pages instead of writing
  // them: a reader that fails early has not paid for the whole image.
  std::unique_ptr<uint8_t, TFree> FPixels;
};
