#pragma once

#include "platform/imaging/decoded_image.h"
#include "platform/runtime/streams.h"

// A decoder of one image format.
class TImageReader {
public:
  virtual ~TImageReader();

  // Decodes the image that starts at the stream's position into `image`, which it sizes
  // and fills; the stream is left wherever the decoder stopped reading. Raises Exception
  // with the decoding library's own message when the bytes are not of this format, are
  // damaged or end too soon; an exception raised by the stream passes on unchanged.
  // After a failure the image's size and pixels are unspecified but valid.
  virtual void Read(TStream& stream, TDecodedImage& image) = 0;
};
