#include "platform/imaging/gif_reader.h"

#include "platform/runtime/exception.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gif_lib.h>

namespace {

struct TGifSource {
  TStream* Stream;
  // An exception raised by the stream while giflib was reading; raised again in place
  // of giflib's read error.
  std::exception_ptr Error;
};

// giflib's read function: answers how many bytes it copied, fewer at the end.
int ReadGifBytes(GifFileType* gif, GifByteType* buffer, int length) {
  TGifSource& source = *static_cast<TGifSource*>(gif->UserData);
  if (source.Error || length <= 0) return 0;
  size_t done = 0;
  try {
    while (done < static_cast<size_t>(length)) {
      const size_t count = source.Stream->Read(buffer + done, static_cast<size_t>(length) - done);
      if (count == 0) break;
      done += count;
    }
  } catch (...) {
    source.Error = std::current_exception();
    return 0;
  }
  return static_cast<int>(done);
}

struct TGifClose {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using TGifFile = std::unique_ptr<GifFileType, TGifClose>;

[[noreturn]] void Fail(const TGifSource& source, int errorCode) {
  if (source.Error) std::rethrow_exception(source.Error);
  if (errorCode == D_GIF_ERR_NOT_ENOUGH_MEM) RaiseDecoderOutOfMemory("GIF", 0, 0);
  const char* message = GifErrorString(errorCode);
  throw Exception(message ? message : "GIF error " + std::to_string(errorCode));
}

// The frame rows in the order the file delivers them: top to bottom, or, interlaced,
// every 8th row from 0, every 8th from 4, every 4th from 2, every 2nd from 1.
std::vector<int32_t> DeliveryOrder(int32_t height, bool interlaced) {
  std::vector<int32_t> rows;
  rows.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (int32_t y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int32_t kStart[] = {0, 4, 2, 1};
  constexpr int32_t kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int32_t y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

// The whole decode; the reader turns a failed allocation into its own message.
void ReadGif(TStream& stream, TDecodedImage& image) {
  TGifSource source{&stream, nullptr};
  int error = 0;
  TGifFile gif(DGifOpen(&source, ReadGifBytes, &error));
  if (!gif) Fail(source, error);

  const int32_t canvasWidth = gif->SWidth;
  const int32_t canvasHeight = gif->SHeight;
  int transparentIndex = -1;

  for (;;) {
    GifRecordType record = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) Fail(source, gif->Error);

    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) Fail(source, gif->Error);
      // Graphics control: block[1] bit 0 says whether block[4] is a transparent index.
      // The last one before the frame counts.
      if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4)
        transparentIndex = (block[1] & 0x01) ? block[4] : -1;
      // Each call consumes a sub-block or fails at the end of the data, so this ends.
      while (block) {
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) Fail(source, gif->Error);
      }
      continue;
    }
    if (record == TERMINATE_RECORD_TYPE) Fail(source, D_GIF_ERR_NO_IMAG_DSCR);
    if (record != IMAGE_DESC_RECORD_TYPE) Fail(source, D_GIF_ERR_WRONG_RECORD);
    break;
  }

  if (DGifGetImageDesc(gif.get()) == GIF_ERROR) Fail(source, gif->Error);
  const GifImageDesc& frame = gif->Image;
  const ColorMapObject* colorMap = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  if (!colorMap) Fail(source, D_GIF_ERR_NO_COLOR_MAP);

  image.SetSize(canvasWidth, canvasHeight);
  if (frame.Width <= 0 || frame.Height <= 0) return;

  // The canvas columns the frame covers, and where they start in a frame row.
  const int32_t left = std::max(0, frame.Left);
  const int32_t right = std::min(canvasWidth, frame.Left + frame.Width);
  const int32_t firstColumn = left - frame.Left;

  // Only rows up to the last one that lands on the canvas are decoded: the rest of the
  // frame cannot change the image, however many rows it claims.
  const std::vector<int32_t> order = DeliveryOrder(frame.Height, frame.Interlace);
  size_t rowsNeeded = 0;
  if (left < right)
    for (size_t i = 0; i < order.size(); ++i) {
      const int32_t canvasY = frame.Top + order[i];
      if (canvasY >= 0 && canvasY < canvasHeight) rowsNeeded = i + 1;
    }

  // Each of the 256 possible indexes as the RGBA bytes it gives.
  uint8_t rgba[256][4] = {};
  for (int index = 0; index < 256; ++index) {
    if (index < colorMap->ColorCount) {
      const GifColorType& color = colorMap->Colors[index];
      rgba[index][0] = color.Red;
      rgba[index][1] = color.Green;
      rgba[index][2] = color.Blue;
    }
    rgba[index][3] = index == transparentIndex ? 0 : 255;
  }

  std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
  for (size_t i = 0; i < rowsNeeded; ++i) {
    if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) Fail(source, gif->Error);
    const int32_t canvasY = frame.Top + order[i];
    if (canvasY < 0 || canvasY >= canvasHeight) continue;
    uint8_t* out = image.ScanLine(canvasY) + static_cast<size_t>(left) * TDecodedImage::kBytesPerPixel;
    const GifPixelType* in = line.data() + firstColumn;
    for (int32_t x = left; x < right; ++x, out += 4) std::memcpy(out, rgba[*in++], 4);
  }
}

}  // namespace

void TGifReader::Read(TStream& stream, TDecodedImage& image) {
  try {
    ReadGif(stream, image);
  } catch (const std::bad_alloc&) {
    RaiseDecoderOutOfMemory("GIF", 0, 0);
  }
}
