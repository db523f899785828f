/*
 * Builds the out-of-memory message that decoders raise: WriteDecoderOutOfMemory formats it into
 * the caller's buffer without allocating, and RaiseDecoderOutOfMemory formats it on the stack and
 * throws it.
 */
#include "platform/imaging/image_reader.h"

#include "platform/runtime/exception.h"

#include <cinttypes>
#include <cstdio>

TImageReader::~TImageReader() = default;

void WriteDecoderOutOfMemory(char* buffer, size_t size, const char* format, int64_t width, int64_t height) noexcept {
  // The size is added only when both sides are above 0, so a decoder that fails before its header
  // is read (0 x 0) gets the shorter message.
  if (width > 0 && height > 0) {
    std::snprintf(buffer, size, "Out of memory for decoding a %s image of %" PRId64 " x %" PRId64 " pixels", format,
                  width, height);
  } else {
    std::snprintf(buffer, size, "Out of memory for decoding a %s image", format);
  }
}

void RaiseDecoderOutOfMemory(const char* format, int64_t width, int64_t height) {
  // snprintf cuts a longer message to 127 characters and its NUL.
  char message[128];
  WriteDecoderOutOfMemory(message, sizeof message, format, width, height);
  throw Exception(message);
}
