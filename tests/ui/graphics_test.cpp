/*
 * Checks the bitmap, canvas and picture classes through their public calls: bitmap sizing with
 * clamping and a refused oversize, pixel reads and writes that ignore coordinates outside the
 * bitmap, and Assign by copy and by move with one change notice each. It also covers clipped
 * rectangle fills, nearest-pixel stretching checked by table-driven cases, and picture loading
 * whose kind follows the file extension. Most tests build a source with FillWithCoordinates so
 * that a pixel's colour tells where it came from. The extension test writes a copy of the PNG into
 * a fresh temporary folder and removes both afterwards.
 */
#include "platform/runtime/exception.h"
#include "platform/ui/graphics.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

// A bitmap whose pixel (x, y) has the colour (x, y, 7).
void FillWithCoordinates(TBitmap& bitmap, int width, int height) {
  // Sized first so that every SetPixel below falls inside; the fixed 7 in blue sets written pixels
  // apart from the black of untouched ones.
  bitmap.SetSize(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) bitmap.Canvas().SetPixel(x, y, RGBToColor(x, y, 7));
  }
}

TEST(BitmapTest, NewBitmapIsEmptyAndSizesAreNeverNegative) {
  TBitmap bitmap;
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  // A negative dimension is clamped to 0 on its own, leaving the other one as given.
  bitmap.SetSize(-5, 3);
  EXPECT_EQ(bitmap.Width(), 0);
  EXPECT_EQ(bitmap.Height(), 3);
  // A size whose pixel count is far too large is refused with an Exception rather than allocated.
  EXPECT_THROW(bitmap.SetSize(2000000000, 2000000000), Exception);
}

TEST(BitmapTest, PixelsOutsideAreIgnoredAndAssignCopiesEverything) {
  TBitmap source;
  FillWithCoordinates(source, 4, 3);
  // Each of these three lies one step past an edge of the 4 x 3 bitmap and is dropped, so pixel
  // (3, 2) still has its coordinate colour.
  source.Canvas().SetPixel(-1, 0, clWhite);
  source.Canvas().SetPixel(4, 0, clWhite);
  source.Canvas().SetPixel(0, 3, clWhite);
  EXPECT_EQ(source.Canvas().Pixels(3, 2), RGBToColor(3, 2, 7));
  EXPECT_EQ(source.Canvas().Pixels(9, 9), clBlack);

  TBitmap copy;
  // The copy starts at pf32bit, so pf24bit afterwards shows Assign brings over the source's pixel
  // format as well as its size and pixels.
  copy.SetPixelFormat(TPixelFormat::pf32bit);
  int changes = 0;
  copy.SetOnChange([&] { ++changes; });
  copy.Assign(source);
  // One whole Assign raises OnChange exactly once, not once per pixel or property.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(copy.Width(), 4);
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(copy.Canvas().Pixels(2, 1), RGBToColor(2, 1, 7));
}

TEST(BitmapTest, MovingHandsThePixelsOverAndTheOldMemoryBack) {
  TBitmap stored;
  stored.SetSize(6, 5);
  // The addresses of both buffers are kept to see which memory each bitmap ends with.
  const uint8_t* storedMemory = stored.ScanLine(0);
  TBitmap converted;
  FillWithCoordinates(converted, 4, 3);
  const uint8_t* convertedMemory = converted.ScanLine(0);
  int changes = 0;
  stored.SetOnChange([&] { ++changes; });

  stored.Assign(std::move(converted));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(stored.Width(), 4);
  EXPECT_EQ(stored.Height(), 3);
  EXPECT_EQ(stored.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(stored.Canvas().Pixels(2, 1), RGBToColor(2, 1, 7));
  EXPECT_EQ(stored.ScanLine(0), convertedMemory);  // taken over, not copied
  // The moved-from bitmap is left 0 x 0.
  EXPECT_EQ(converted.Width(), 0);
  EXPECT_EQ(converted.Height(), 0);

  // The next size of about the old one reuses the memory given back, cleared.
  converted.SetSize(5, 5);
  // converted now holds the 6 x 5 buffer that stored gave up, and the loop checks that it was
  // cleared to black rather than keeping old pixels.
  EXPECT_EQ(converted.ScanLine(0), storedMemory);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(converted.Canvas().Pixels(x, y), clBlack);
  // Much less than the memory held gives it back.
  converted.SetSize(1, 1);
  EXPECT_EQ(converted.Canvas().Pixels(0, 0), clBlack);
}

TEST(CanvasTest, FillRectIsClippedToTheBitmap) {
  TBitmap bitmap;
  bitmap.SetSize(5, 4);
  bitmap.Canvas().Brush().Color = RGBToColor(10, 20, 30);
  // The rectangle spans x -100..3 and y 2..1000 and is clipped to x 0..2, y 2..3; right and bottom
  // are exclusive, so (3, 3) and row 1 stay black.
  bitmap.Canvas().FillRect(Rect(-100, 2, 3, 1000));
  EXPECT_EQ(bitmap.Canvas().Pixels(0, 2), RGBToColor(10, 20, 30));
  EXPECT_EQ(bitmap.Canvas().Pixels(2, 3), RGBToColor(10, 20, 30));
  EXPECT_EQ(bitmap.Canvas().Pixels(3, 3), clBlack);
  EXPECT_EQ(bitmap.Canvas().Pixels(0, 1), clBlack);
}

struct TStretchCase {
  TRect Target;
  int X, Y;                // a pixel of the 6 x 4 target bitmap
  int SourceX, SourceY;    // the source pixel it shows, -1 for the untouched background
};

class StretchDrawTest : public testing::TestWithParam<TStretchCase> {};

TEST_P(StretchDrawTest, DrawsTheNearestSourcePixelInsideTheTargetOnly) {
  TBitmap source;
  FillWithCoordinates(source, 3, 2);
  TBitmap target;
  target.SetSize(6, 4);
  target.Canvas().StretchDraw(GetParam().Target, source);
  const TStretchCase& c = GetParam();
  // A fresh bitmap is black, so the -1 cases expect clBlack where StretchDraw must not write.
  TColor expected = c.SourceX < 0 ? clBlack : RGBToColor(c.SourceX, c.SourceY, 7);
  EXPECT_EQ(target.Canvas().Pixels(c.X, c.Y), expected);
}

// Each source pixel is the target offset scaled down: in Rect(0, 0, 6, 4), target (5, 3) gives 5 *
// 3 / 6 = 2 and 3 * 2 / 4 = 1; in the pan, target (0, 0) is offset (3, 2) and gives (1, 1); in the
// 4000000000-wide rectangle, offset 2000000000 gives 2000000000 * 3 / 4000000000, rounded down to
// 1, a width that does not fit in 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Cases, StretchDrawTest,
    testing::Values(
        // Doubled into the whole target.
        TStretchCase{Rect(0, 0, 6, 4), 0, 0, 0, 0}, TStretchCase{Rect(0, 0, 6, 4), 5, 3, 2, 1},
        TStretchCase{Rect(0, 0, 6, 4), 2, 1, 1, 0},
        // Shifted left and up past the edges (a pan): only the inside is drawn.
        TStretchCase{Rect(-3, -2, 3, 2), 0, 0, 1, 1}, TStretchCase{Rect(-3, -2, 3, 2), 3, 0, -1, -1},
        // Reaching far past the right and bottom edges (zoomed in).
        TStretchCase{Rect(4, 3, 4 + 300, 3 + 200), 5, 3, 0, 0},
        // Empty and reversed rectangles draw nothing.
        TStretchCase{Rect(2, 2, 2, 4), 2, 2, -1, -1}, TStretchCase{Rect(5, 3, 0, 0), 1, 1, -1, -1},
        // Coordinates near the 32-bit limits do not overflow.
        TStretchCase{Rect(-2000000000, 0, 2000000000, 4), 0, 0, 1, 0}));

TEST(PictureTest, LoadsThePngProgressPictureWithItsAlpha) {
  TPicture picture;
  int changes = 0;
  picture.SetOnChange([&] { ++changes; });
  picture.LoadFromFile(QB_INSECT_PNG);
  EXPECT_EQ(picture.Bitmap().Width(), 48);
  EXPECT_EQ(picture.Bitmap().Height(), 48);
  EXPECT_EQ(picture.Bitmap().PixelFormat(), TPixelFormat::pf32bit);
  // Byte 3 of the top-left 32-bit pixel is its alpha; 0 there shows the transparency survived
  // loading.
  EXPECT_EQ(picture.Bitmap().ScanLine(0)[3], 0);  // a transparent corner
  // Loading may notify more than once, so only at least one change is required.
  EXPECT_GE(changes, 1);
}

struct TBadPicture {
  std::string Path;
  const char* Expected;
};

class PictureErrorTest : public testing::TestWithParam<TBadPicture> {};

TEST_P(PictureErrorTest, FailsAndKeepsThePicture) {
  TPicture picture;
  // This size is checked at the end to show that a failed load leaves the picture as it was.
  picture.Bitmap().SetSize(2, 2);
  try {
    picture.LoadFromFile(GetParam().Path);
    FAIL() << "no error";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message().find(GetParam().Expected), std::string::npos) << error.Message();
  }
  EXPECT_EQ(picture.Bitmap().Width(), 2);
}

// The expected text is matched as a substring of the message; a path with no extension and one
// with an unsupported extension both fail on the extension.
INSTANTIATE_TEST_SUITE_P(
    Cases, PictureErrorTest,
    testing::Values(TBadPicture{"/nonexistent/insect.png", "Cannot open file \"/nonexistent/insect.png\""},
                    TBadPicture{"/etc/hostname", "Unknown picture file extension"},
                    TBadPicture{"picture.webp", "Unknown picture file extension"}));

TEST(PictureTest, ChoosesTheKindByTheExtensionNotByTheContent) {
  // PNG bytes under a .gif name are read as GIF, and fail.
  std::ifstream png(QB_INSECT_PNG, std::ios::binary);
  std::stringstream bytes;
  bytes << png.rdbuf();
  // mkdtemp replaces the XXXXXX in place, giving a fresh folder on each run.
  char folder[] = "/tmp/qb_picture_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  // The upper-case GIF yields "Cannot read picture" rather than an unknown extension, so the
  // extension is recognised regardless of case and the PNG bytes go to the GIF reader.
  const std::string path = std::string(folder) + "/insect.GIF";
  std::ofstream(path, std::ios::binary) << bytes.str();
  TPicture picture;
  try {
    picture.LoadFromFile(path);
    ADD_FAILURE() << "no error";
  } catch (const Exception& error) {
    EXPECT_NE(error.Message().find("Cannot read picture"), std::string::npos) << error.Message();
  }
  // The file goes before the folder, since rmdir removes only an empty directory.
  std::remove(path.c_str());
  rmdir(folder);
}

}  // namespace
