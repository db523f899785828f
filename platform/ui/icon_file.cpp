/*
 * Splits an icon file held in memory into GdkPixbuf images. ReadIconImages checks the directory
 * header and each 16-byte entry's size and offset. It passes an entry's bytes to ReadPngImage when
 * they begin with the PNG signature, and to ReadDibImage otherwise. Both build an RGBA pixbuf or
 * throw through Damaged. Only ReadDibImage can return an empty reference, which drops that entry.
 * Callers check the bounds before every header read.
 */
#include "platform/ui/icon_file.h"

#include "platform/imaging/decoded_image.h"
#include "platform/imaging/png_reader.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/streams.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

[[noreturn]] void Damaged(const std::string& what) { throw Exception("Damaged icon: " + what); }

// Little-endian, with no bounds check here: bytes 0x34, 0x12 give 0x1234.
uint16_t ReadU16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
}

uint32_t ReadU32(std::string_view bytes, size_t at) {
  return static_cast<uint32_t>(ReadU16(bytes, at)) | (static_cast<uint32_t>(ReadU16(bytes, at + 2)) << 16);
}

constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Icons larger than this are not icons; refusing them bounds every allocation.
constexpr int32_t kMaxIconSide = 1024;

// Read with the program's own PNG reader: going through GdkPixbuf's loader would load
// its module list and a loader module before the window can show.
TGObjectRef<GdkPixbuf> ReadPngImage(std::string_view data) {
  TMemoryStream stream;
  stream.Write(data.data(), data.size());
  // The position goes back to 0 so the reader starts at the signature.
  stream.SetPosition(0);
  TDecodedImage decoded;
  try {
    TPngReader().Read(stream, decoded);
  } catch (const Exception& error) {
    Damaged(std::string("PNG image: ") + error.what());
  }
  if (decoded.Width() <= 0 || decoded.Height() <= 0 || decoded.Width() > kMaxIconSide ||
      decoded.Height() > kMaxIconSide) {
    Damaged("PNG image size");
  }
  // The decoded rows, four bytes a pixel without padding, are already what a GdkPixbuf
  // with alpha holds: the pixbuf takes them over instead of a copy.
  auto pixels = std::make_unique<TDecodedImage>(std::move(decoded));
  TGObjectRef<GdkPixbuf> pixbuf(
      gdk_pixbuf_new_from_data(pixels->ScanLine(0), GDK_COLORSPACE_RGB, TRUE, 8, pixels->Width(), pixels->Height(),
                               pixels->Width() * TDecodedImage::kBytesPerPixel,
                               [](guchar*, gpointer image) { delete static_cast<TDecodedImage*>(image); },
                               pixels.get()),
      TGObjectRef<GdkPixbuf>::TTake::Adopt);
  if (!pixbuf) Damaged("no memory for the image");
  // Released only after the pixbuf exists; had creation failed, the unique_ptr would free the
  // image as Damaged throws.
  pixels.release();  // the pixbuf's now
  return pixbuf;
}

// A 32-bit DIB: BITMAPINFOHEADER, height doubled for the mask, rows bottom up.
// Answers an empty reference for a depth or compression not read here.
TGObjectRef<GdkPixbuf> ReadDibImage(std::string_view data) {
  if (data.size() < 40) Damaged("image header too short");
  uint32_t headerSize = ReadU32(data, 0);
  int32_t width = static_cast<int32_t>(ReadU32(data, 4));
  int32_t doubledHeight = static_cast<int32_t>(ReadU32(data, 8));
  uint16_t bitCount = ReadU16(data, 14);
  uint32_t compression = ReadU32(data, 16);
  // Depth and compression are tested first, so an entry of another kind is skipped even if the
  // rest of its header is out of range.
  if (bitCount != 32 || compression != 0) return {};
  if (headerSize < 40 || headerSize > data.size()) Damaged("image header size");
  // The height must be positive and even, because it counts colour rows plus mask rows.
  if (width <= 0 || width > kMaxIconSide || doubledHeight <= 0 || doubledHeight > 2 * kMaxIconSide ||
      doubledHeight % 2 != 0) {
    Damaged("image size");
  }
  const int32_t height = doubledHeight / 2;
  const size_t colourStride = static_cast<size_t>(width) * 4;
  // Mask rows hold 1 bit a pixel, padded to 32 bits: width 48 gives 2 words, 8 bytes, against 192
  // colour bytes.
  const size_t maskStride = static_cast<size_t>((width + 31) / 32) * 4;
  const size_t colourBytes = colourStride * static_cast<size_t>(height);
  if (data.size() - headerSize < colourBytes) Damaged("image data too short");
  const unsigned char* colours = reinterpret_cast<const unsigned char*>(data.data()) + headerSize;

  bool anyAlpha = false;
  // Any nonzero alpha byte means the colours carry their own alpha; only when every alpha byte is
  // zero is the mask needed and checked.
  for (size_t i = 3; i < colourBytes; i += 4) {
    if (colours[i] != 0) {
      anyAlpha = true;
      break;
    }
  }
  const unsigned char* mask = nullptr;
  if (!anyAlpha) {
    // colourBytes already fits after the header, so this subtraction cannot wrap.
    if (data.size() - headerSize - colourBytes < maskStride * static_cast<size_t>(height)) {
      Damaged("image mask too short");
    }
    mask = colours + colourBytes;
  }

  TGObjectRef<GdkPixbuf> pixbuf(gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height),
                                TGObjectRef<GdkPixbuf>::TTake::Adopt);
  if (!pixbuf) Damaged("no memory for the image");
  guchar* pixels = gdk_pixbuf_get_pixels(pixbuf.Get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.Get());
  for (int32_t y = 0; y < height; ++y) {
    // Rows are stored bottom up, and the mask is indexed by the same stored row.
    const int32_t sourceRow = height - 1 - y;
    const unsigned char* from = colours + static_cast<size_t>(sourceRow) * colourStride;
    guchar* to = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
    for (int32_t x = 0; x < width; ++x) {
      // Stored order is blue, green, red, alpha, so bytes 0 and 2 swap.
      to[x * 4 + 0] = from[x * 4 + 2];
      to[x * 4 + 1] = from[x * 4 + 1];
      to[x * 4 + 2] = from[x * 4 + 0];
      if (mask != nullptr) {
        const unsigned char maskByte = mask[static_cast<size_t>(sourceRow) * maskStride + static_cast<size_t>(x / 8)];
        // Mask bits start at the high bit: x = 9 reads byte 1, shift 6; a set bit means
        // transparent.
        const bool transparent = (maskByte >> (7 - x % 8)) & 1;
        to[x * 4 + 3] = transparent ? 0 : 255;
      } else {
        to[x * 4 + 3] = from[x * 4 + 3];
      }
    }
  }
  return pixbuf;
}

}  // namespace

std::vector<TGObjectRef<GdkPixbuf>> ReadIconImages(std::string_view bytes) {
  if (bytes.size() < 6) Damaged("no directory");
  if (ReadU16(bytes, 0) != 0 || ReadU16(bytes, 2) != 1) Damaged("not an icon file");
  const size_t count = ReadU16(bytes, 4);
  // count is at most 65535, so the product cannot overflow.
  if (bytes.size() < 6 + count * 16) Damaged("directory too short");

  std::vector<TGObjectRef<GdkPixbuf>> images;
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + i * 16;
    const uint64_t size = ReadU32(bytes, entry + 8);
    const uint64_t offset = ReadU32(bytes, entry + 12);
    // Comparing against the remaining length never forms offset + size, so nothing wraps.
    if (offset > bytes.size() || size > bytes.size() - offset) Damaged("image " + std::to_string(i) + " out of range");
    std::string_view data = bytes.substr(static_cast<size_t>(offset), static_cast<size_t>(size));
    TGObjectRef<GdkPixbuf> image;
    if (data.size() >= sizeof kPngSignature && std::memcmp(data.data(), kPngSignature, sizeof kPngSignature) == 0) {
      image = ReadPngImage(data);
    } else {
      image = ReadDibImage(data);
    }
    if (image) images.push_back(std::move(image));
  }
  return images;
}
