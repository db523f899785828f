#include "viewer/form1.h"

#include "platform/imaging/decoded_image.h"
#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/std_out.h"
#include "platform/ui/abort.h"
#include "platform/ui/application.h"
#include "viewer/insect_picture.h"
#include "viewer/view_math.h"

#include <memory>
#include <string>
#include <utility>

// Input during a conversion. The conversion runs the pending events once per pixel
// row, so any handler of the window can run in the middle of it. The window's rule:
// - nothing that would start a download or another decode runs: the "show" and date
//   buttons return at once while ConversionRunning(), and a redraw that finds no
//   stored bitmap skips its decode (form1_view.cpp), so conversions never nest;
// - a redraw from the stored bitmap is served (it shows the previous strip, which
//   the running conversion does not touch before it stores its own), and zoom and
//   pan steps change their values as always;
// - a change of the comic selection is served: it frees the stored bitmap, and the
//   running conversion then stores its strip in a new one;
// - repaints and the progress picture's steps go on;
// - closing the window ends the program: the application is marked terminated, and
//   the conversion leaves by a silent EAbort at its next row, before it stores
//   anything; the ui layer swallows the abort and destroys the window only once
//   control is back in the event loop.

namespace {

constexpr int32_t kInsectSize = 48;

// The reader for a content type, by byte-exact substring tests in this order:
// "jpeg", "png", "gif". Raises Exception for any other type, before any decoding.
std::unique_ptr<TImageReader> ReaderForContentType(const std::string& contentType) {
  if (contentType.find("jpeg") != std::string::npos) return std::make_unique<TJpegReader>();
  if (contentType.find("png") != std::string::npos) return std::make_unique<TPngReader>();
  if (contentType.find("gif") != std::string::npos) return std::make_unique<TGifReader>();
  throw Exception("Unsupported image format: " + contentType);
}

// The progress picture of one conversion: an image control owned and parented by
// the window, hidden and released when this goes, on every exit.
class TInsect {
public:
  explicit TInsect(TForm* window) : FImage(std::make_unique<TImage>(window)) { FImage->SetParent(window); }
  ~TInsect() { FImage->Hide(); }
  TInsect(const TInsect&) = delete;
  TInsect& operator=(const TInsect&) = delete;

  TImage* operator->() const { return FImage.get(); }

private:
  std::unique_ptr<TImage> FImage;
};

// Counts one conversion in the window's conversion depth while it lives.
class TConversionScope {
public:
  explicit TConversionScope(int& depth) : FDepth(depth) { ++FDepth; }
  ~TConversionScope() { --FDepth; }
  TConversionScope(const TConversionScope&) = delete;
  TConversionScope& operator=(const TConversionScope&) = delete;

private:
  int& FDepth;
};

}  // namespace

void TForm1::DisplayComicImage(TStream& stream, const std::string& contentType) {
  TDecodedImage image;
  const std::unique_ptr<TImageReader> reader = ReaderForContentType(contentType);
  stream.SetPosition(0);
  reader->Read(stream, image);

  TBitmap converted;
  // Converting into the memory of the strip that the last store replaced spares the
  // first touch of fresh pages when the new strip is about as large.
  converted.Assign(std::move(FSpareBitmap));
  {
    TInsect insect(this);
    insect->Picture().LoadFromFile(FindInsectPicture());
    insect->SetTransparent(true);
    insect->SetBounds(0, 0, kInsectSize, kInsectSize);
    insect->SetTop(InsectTop(ClientHeight(), FImageAreaRatio));
    insect->Show();

    const int32_t width = image.Width();
    const int32_t height = image.Height();
    converted.SetPixelFormat(TPixelFormat::pf24bit);
    converted.SetSize(width, height);
    TCanvas& canvas = converted.Canvas();

    const TConversionScope scope(FConversionDepth);
    WriteLn("starting bitmap calculation loop");
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const TColor16 colour = image.Colors(x, y);
        canvas.SetPixel(x, y,
                        RGBToColor(static_cast<uint8_t>(colour.Red >> 8), static_cast<uint8_t>(colour.Green >> 8),
                                   static_cast<uint8_t>(colour.Blue >> 8)));
      }
      insect->SetLeft(InsectLeft(y, ClientWidth(), height));
      Application.ProcessMessages();
      // The window was closed by one of those events: leave before storing anything.
      if (Application.Terminated()) throw EAbort();
      WriteLn("insect x=" + std::to_string(insect->Left()) + " y=" + std::to_string(insect->Top()));
    }
    WriteLn("bitmap calculation loop ended");
  }  // the progress picture is hidden and released here

  StoreOriginalBitmap(std::move(converted));
  // The converted pixels are the stored ones now.
  ShowFitted(*FOriginalBitmap);
  FSpareBitmap.Assign(std::move(converted));
}

void TForm1::StoreOriginalBitmap(TBitmap&& bitmap) {
  if (!FOriginalBitmap) FOriginalBitmap = std::make_unique<TBitmap>();
  FOriginalBitmap->Assign(std::move(bitmap));
}
