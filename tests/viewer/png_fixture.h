#pragma once

// PNG files made at test time with libpng, for images of known pixel values and of
// sizes too large to keep as files.

#include <cstdint>
#include <functional>
#include <string>

// The bytes of a PNG of `width` x `height` pixels with libpng's `bitDepth` and
// `colorType` (PNG_COLOR_TYPE_...), not interlaced, quickly compressed. `fillRow(y,
// row)` writes row y as the file stores it (16-bit samples with the high byte first);
// the row starts zeroed. Throws std::runtime_error when libpng refuses.
std::string EncodePng(int width, int height, int bitDepth, int colorType,
                      const std::function<void(int y, uint8_t* row)>& fillRow);
