#pragma once

#include "platform/imaging/image_reader.h"

// Reads PNG files of every colour type and bit depth, interlaced or not, through libpng.
// Palette and grey expand to RGB, a tRNS chunk becomes alpha, images without alpha get
// 255, and 16-bit channels keep their upper byte. No gamma or colour profile is applied:
// the channels are the file's. CRC errors in any chunk, damaged compressed data and a
// file that ends before its IEND chunk all fail with libpng's message.
class TPngReader : public TImageReader {
public:
  void Read(TStream& stream, TDecodedImage& image) override;
};
