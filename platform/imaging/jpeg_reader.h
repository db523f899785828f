#pragma once

#include "platform/imaging/image_reader.h"

// Reads baseline, progressive and arithmetic-coded JPEG files with 8-bit samples through
// libjpeg-turbo. Greyscale, YCbCr/RGB and CMYK/YCCK files all give RGB with alpha 255;
// CMYK is taken as Adobe writes it, inverted (0 is full ink). A file that ends early or
// holds corrupt entropy-coded data fails instead of giving a partly grey image, and a
// 12-bit file fails with libjpeg's "Unsupported JPEG data precision 12".
class TJpegReader : public TImageReader {
public:
  void Read(TStream& stream, TDecodedImage& image) override;
};
