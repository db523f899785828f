#pragma once

#include "platform/imaging/image_reader.h"

// Reads the first frame of a GIF file through giflib. The image has the size of the
// file's logical screen; the frame is drawn at its offset on it, cut off at the screen's
// edges, and every pixel the frame does not cover is transparent black (0, 0, 0, 0).
// Colours come from the frame's own colour map, else the global one. The frame's
// transparent index (from the graphics control extension before it) keeps its palette
// colour with alpha 0; an index beyond the colour map reads opaque black. A damaged file
// fails with giflib's message (GifErrorString).
class TGifReader : public TImageReader {
public:
  void Read(TStream& stream, TDecodedImage& image) override;
};
