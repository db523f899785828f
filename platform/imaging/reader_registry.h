#pragma once

#include "platform/imaging/image_reader.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Makes a new reader, owned by the caller.
using TImageReaderFactory = std::function<std::unique_ptr<TImageReader>()>;

// One reader known to the registry: a type name that describes the format, the file
// extensions it reads (lower case, without dots, separated by ";", e.g. "jpg;jpeg"), and
// the factory that makes it.
struct TImageReaderEntry {
  std::string TypeName;
  std::string Extensions;
  TImageReaderFactory Create;
};

// Adds a reader to the registry, after the entries already there. An entry whose type
// name is already registered is added as well; nothing is replaced. Call it on the GUI
// thread (or before it starts), also from a static initialiser: the registry exists from
// the first use on. Raises Exception when `create` is empty.
void RegisterImageReader(std::string typeName, std::string extensions, TImageReaderFactory create);

// The registered readers in the order of registration. The first entries are the
// library's own: "JPEG Graphics" ("jpg;jpeg"), "Portable Network Graphics" ("png") and
// "Graphics Interchange Format" ("gif"). The reference stays valid for the program's
// life; a later registration may move the entries it holds.
const std::vector<TImageReaderEntry>& ImageReaderEntries();
