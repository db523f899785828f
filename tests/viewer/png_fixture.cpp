/*
 * Builds PNG bytes in memory for tests. libpng writes through AppendBytes into a std::string, and
 * EncodePng hands it one caller-filled row at a time.
 */
#include "tests/viewer/png_fixture.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// libpng calls this with each piece of encoded output; the io pointer is the string passed to
// png_set_write_fn.
void AppendBytes(png_structp png, png_bytep data, size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// There is nothing to flush, because every byte is already in the string.
void Flush(png_structp) {}

}  // namespace

std::string EncodePng(int width, int height, int bitDepth, int colorType,
                      const std::function<void(int y, uint8_t* row)>& fillRow) {
  std::string bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  // The info struct is only created when the writer was, so one null test covers both failures.
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("cannot create a PNG writer");
  }
  std::vector<uint8_t> row;
  // libpng's error handler has printed its message and jumps back here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not encode the image");
  }
  png_set_write_fn(png, &bytes, AppendBytes, Flush);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), bitDepth, colorType,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Row length comes from the header, e.g. 4 pixels of 8-bit RGBA take 16 bytes.
  row.resize(png_get_rowbytes(png, info));
  for (int y = 0; y < height; ++y) {
    // Zeroing each row first means fillRow only has to set the nonzero bytes.
    std::memset(row.data(), 0, row.size());
    fillRow(y, row.data());
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return bytes;
}
