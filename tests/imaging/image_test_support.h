#pragma once

#include "platform/imaging/decoded_image.h"
#include "platform/imaging/image_reader.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

// The folder of the shared real-world test images.
std::filesystem::path TestImagesDir();

// The whole file as bytes; fails the test (and answers "") when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// Decodes `bytes` from a memory stream through `reader`: the image, or the message of
// the Exception the reader raised.
std::variant<TDecodedImage, std::string> Decode(TImageReader& reader, const std::string& bytes);

struct TUnref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using TPixbuf = std::unique_ptr<GdkPixbuf, TUnref>;

// Decodes `bytes` with gdk-pixbuf, the independent reference: the first frame, or the
// error's message.
std::variant<TPixbuf, std::string> DecodeWithPixbuf(const std::string& bytes);
// The same for a file, which gdk-pixbuf reads in one go rather than piece by piece (its
// piecewise JPEG loader cannot read arithmetic-coded files).
std::variant<TPixbuf, std::string> DecodeFileWithPixbuf(const std::filesystem::path& path);

// Compares every pixel: alpha always (255 where the pixbuf has none), colour where alpha
// is not 0, each channel within `tolerance`. Reports at most a few differing pixels.
void ExpectSamePixels(const TDecodedImage& image, GdkPixbuf* reference, int tolerance = 0);
