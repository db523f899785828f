/*
 * Sizes a decoded image: it checks the size, allocates zeroed pixels, and only then replaces the
 * pixels, width and height, so a thrown failure leaves the old image intact.
 */
#include "platform/imaging/decoded_image.h"

#include "platform/runtime/exception.h"

#include <string>

namespace {

std::string SizeText(int32_t width, int32_t height) { return std::to_string(width) + " x " + std::to_string(height); }

}  // namespace

void TDecodedImage::SetSize(int32_t width, int32_t height) {
  if (width < 0 || height < 0) throw Exception("Invalid image size: " + SizeText(width, height));
  // Multiplied in 64 bits so that 65536 x 65536 gives 4294967296, above kMaxPixels, rather than
  // overflowing 32 bits.
  const int64_t pixels = int64_t{width} * int64_t{height};
  if (pixels > kMaxPixels) throw Exception("Image too large: " + SizeText(width, height));

  std::unique_ptr<uint8_t, TFree> pixelBytes;
  if (pixels > 0) {
    pixelBytes.reset(static_cast<uint8_t*>(std::calloc(static_cast<size_t>(pixels), kBytesPerPixel)));
    if (!pixelBytes) throw Exception("Out of memory for an image of " + SizeText(width, height) + " pixels");
  }
  FPixels = std::move(pixelBytes);
  FWidth = width;
  FHeight = height;
}
