#pragma once

#include "platform/imaging/decoded_image.h"
#include "platform/runtime/streams.h"

#include <cstddef>
#include <cstdint>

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

// The message of a reader whose decoder could not allocate its memory: "Out of memory
// for decoding a <format> image", followed by " of W x H pixels" once the image's size
// is known (both above 0). Written into `buffer` (cut to `size` bytes with its NUL)
// without allocating, so that a decoder's C callback may call it.
void WriteDecoderOutOfMemory(char* buffer, size_t size, const char* format, int64_t width, int64_t height) noexcept;
// The same message as an Exception.
[[noreturn]] void RaiseDecoderOutOfMemory(const char* format, int64_t width, int64_t height);
