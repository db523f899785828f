#include "platform/imaging/reader_registry.h"

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/runtime/exception.h"

#include <utility>

namespace {

template <class TReader>
std::unique_ptr<TImageReader> MakeReader() {
  return std::make_unique<TReader>();
}

// Made on first use, so that registrations from static initialisers in other files
// find it whatever the order in which files are initialised.
std::vector<TImageReaderEntry>& Registry() {
  static std::vector<TImageReaderEntry> entries{
      {"JPEG Graphics", "jpg;jpeg", MakeReader<TJpegReader>},
      {"Portable Network Graphics", "png", MakeReader<TPngReader>},
      {"Graphics Interchange Format", "gif", MakeReader<TGifReader>},
  };
  return entries;
}

}  // namespace

void RegisterImageReader(std::string typeName, std::string extensions, TImageReaderFactory create) {
  if (!create) throw Exception("No factory given for the image reader \"" + typeName + "\"");
  Registry().push_back({std::move(typeName), std::move(extensions), std::move(create)});
}

const std::vector<TImageReaderEntry>& ImageReaderEntries() { return Registry(); }
