/*
 * Registers three image readers (JPEG, PNG and GIF) with the image registry, each with a factory
 * that MakeReader instantiates for its reader type, so the registry can create a fresh reader
 * whenever it needs one.
 */
#include "site/reader_registration.h"

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/imaging/reader_registry.h"

#include <memory>

namespace {

template <class TReader>
std::unique_ptr<TImageReader> MakeReader() {
  return std::make_unique<TReader>();
}

}  // namespace

void RegisterComicImageReaders() {
  RegisterImageReader("JPEG Image", "jpg", MakeReader<TJpegReader>);
  RegisterImageReader("PNG Image", "png", MakeReader<TPngReader>);
  RegisterImageReader("GIF Image", "gif", MakeReader<TGifReader>);
}
