#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// A colour as 0x00BBGGRR: red in the lowest byte.
using TColor = uint32_t;
constexpr TColor clBlack = 0x000000;
constexpr TColor clWhite = 0xFFFFFF;

constexpr TColor RGBToColor(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<TColor>(red) | (static_cast<TColor>(green) << 8) | (static_cast<TColor>(blue) << 16);
}
constexpr uint8_t Red(TColor color) { return static_cast<uint8_t>(color); }
constexpr uint8_t Green(TColor color) { return static_cast<uint8_t>(color >> 8); }
constexpr uint8_t Blue(TColor color) { return static_cast<uint8_t>(color >> 16); }

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
};

// A rectangle from (Left, Top) up to but not including (Right, Bottom).
struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
};

constexpr TRect Rect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return TRect{left, top, right, bottom};
}

// 24 bits: three bytes per pixel (red, green, blue). 32 bits: four, with alpha last.
enum class TPixelFormat { pf24bit, pf32bit };

struct TBrush {
  TColor Color = clWhite;
};

class TBitmap;

// The drawing surface of one bitmap; it lives and dies with its bitmap. Drawing is
// clipped to the bitmap: coordinates outside it are ignored.
class TCanvas {
public:
  explicit TCanvas(TBitmap& bitmap) : FBitmap(bitmap) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  TBrush& Brush() { return FBrush; }

  // Sets one pixel (alpha 255 in a 32-bit bitmap). Cheap enough to be called once
  // per pixel; it does not announce a change: call TBitmap::Changed() afterwards
  // when the bitmap is on screen.
  inline void SetPixel(int32_t x, int32_t y, TColor color);
  // The colour at (x, y); black outside the bitmap.
  TColor Pixels(int32_t x, int32_t y) const;

  // Fills `rect` with the brush colour (alpha 255 in a 32-bit bitmap).
  void FillRect(const TRect& rect);
  // Draws `source` scaled into `rect` (nearest neighbour), where `rect` may reach
  // past the bitmap's edges; only the part inside the bitmap is drawn. An empty
  // rectangle or source draws nothing. The source's alpha, if any, is copied.
  void StretchDraw(const TRect& rect, const TBitmap& source);

private:
  TBitmap& FBitmap;
  TBrush FBrush;
};

// A bitmap held in memory, rows top first, each row tightly packed. A new bitmap is
// 0 x 0 with 24 bits per pixel.
class TBitmap {
public:
  TBitmap() : FCanvas(*this) {}
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  // Sets the size, negative values taken as 0; every pixel becomes black (and
  // opaque). Memory the bitmap already holds is reused when it is enough and not
  // much more than enough. Raises Exception "Out of memory for a bitmap of W x H
  // pixels" when the pixels cannot be had; the bitmap is then left as it was.
  void SetSize(int32_t width, int32_t height);
  TPixelFormat PixelFormat() const { return FPixelFormat; }
  // Changing the format keeps the size and makes every pixel black.
  void SetPixelFormat(TPixelFormat format);
  TCanvas& Canvas() { return FCanvas; }

  // Copies size, pixel format and pixels of `source`. Raises Exception, leaving this
  // bitmap as it was, when the copy cannot be had.
  void Assign(const TBitmap& source);
  // Takes size, pixel format and pixels of `source` over without copying them; this
  // stays the same object. `source` is left 0 x 0 and keeps this bitmap's previous
  // pixel memory, which its next SetSize reuses (so that two bitmaps can pass one
  // buffer back and forth). Allocates nothing.
  void Assign(TBitmap&& source);

  int32_t BytesPerPixel() const { return FPixelFormat == TPixelFormat::pf24bit ? 3 : 4; }
  size_t RowStride() const { return static_cast<size_t>(FWidth) * static_cast<size_t>(BytesPerPixel()); }
  // The first byte of row `y` (0 <= y < Height()).
  uint8_t* ScanLine(int32_t y) { return FPixels.data() + static_cast<size_t>(y) * RowStride(); }
  const uint8_t* ScanLine(int32_t y) const { return FPixels.data() + static_cast<size_t>(y) * RowStride(); }

  // Called after every change made through this class, except single pixels.
  void SetOnChange(std::function<void()> onChange) { FOnChange = std::move(onChange); }
  // Announces a change (for example after SetPixel calls).
  void Changed() {
    if (FOnChange) FOnChange();
  }

private:
  friend class TCanvas;
  void Allocate(int32_t width, int32_t height, TPixelFormat format);

  int32_t FWidth = 0;
  int32_t FHeight = 0;
  TPixelFormat FPixelFormat = TPixelFormat::pf24bit;
  std::vector<uint8_t> FPixels;
  std::function<void()> FOnChange;
  TCanvas FCanvas;
};

inline void TCanvas::SetPixel(int32_t x, int32_t y, TColor color) {
  if (x < 0 || y < 0 || x >= FBitmap.FWidth || y >= FBitmap.FHeight) return;
  if (FBitmap.FPixelFormat == TPixelFormat::pf24bit) {
    uint8_t* pixel = FBitmap.FPixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(FBitmap.FWidth) +
                                               static_cast<size_t>(x)) * 3;
    pixel[0] = Red(color);
    pixel[1] = Green(color);
    pixel[2] = Blue(color);
  } else {
    uint8_t* pixel = FBitmap.FPixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(FBitmap.FWidth) +
                                               static_cast<size_t>(x)) * 4;
    pixel[0] = Red(color);
    pixel[1] = Green(color);
    pixel[2] = Blue(color);
    pixel[3] = 255;
  }
}

// What an image control shows: a bitmap, loaded from a file or drawn by the program.
class TPicture {
public:
  TPicture();
  ~TPicture();
  TPicture(const TPicture&) = delete;
  TPicture& operator=(const TPicture&) = delete;

  // The picture's bitmap (empty until something is drawn or loaded). Changes made
  // to it announce themselves to the picture's change handler.
  TBitmap& Bitmap() { return FBitmap; }
  const TBitmap& Bitmap() const { return FBitmap; }

  // Loads the picture from a file whose kind is chosen by the extension of `path`
  // (.png, .jpg/.jpeg, .gif, .bmp, .ico, any letter case). A picture with alpha (a
  // PNG with transparency) keeps it as a 32-bit bitmap. Raises EInOutError when the
  // file cannot be read and Exception for an unknown extension or a damaged file;
  // the picture is unchanged then.
  void LoadFromFile(const std::string& path);

  void SetOnChange(std::function<void()> onChange) { FOnChange = std::move(onChange); }

private:
  TBitmap FBitmap;
  std::function<void()> FOnChange;
};
