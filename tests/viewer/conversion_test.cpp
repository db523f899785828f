// DisplayComicImage on the real window: the reader chosen by content type, the
// conversion with the crawling progress picture and its standard-output lines, the
// fitted result on the screen, and what input may do while a conversion runs.

#include "tests/viewer/conversion_fixture.h"
#include "tests/viewer/png_fixture.h"

#include "platform/runtime/exception.h"
#include "platform/ui/application.h"
#include "tests/gui_support/x_session.h"
#include "tests/support/temp_dir.h"
#include "viewer/insect_picture.h"
#include "viewer/view_math.h"

#include <glib.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Read once at program start. The trailing sizes are the widths the cases below expect.
const std::string kJpeg = TestData("images/jpeg/testorig.jpg");    // 227 x 149
const std::string kPng = TestData("images/pngsuite/basn2c08.png");  // 32 x 32
const std::string kStrip = TestData("images/gif/interlaced.gif");   // 540 x 330
const std::string kOneRow = TestData("images/gif/set_hsts.gif");    // 1 x 1

// One content type with the bytes sent under it, the width the stored bitmap must then have, and
// the single error message expected when the type is refused.
struct TReaderCase {
  const char* ContentType;
  const std::string* Bytes;
  const char* Error;  // empty: shown
  int32_t Width;
};

using ReaderChoiceTest = TConversionTest;

TEST_F(ReaderChoiceTest, ContentTypePicksTheReaderOrFailsBeforeAnyProgressPicture) {
  // Matching is by case-sensitive substring. image/pjpeg and a padded type with parameters still
  // reach the JPEG reader, and image/apng reaches the PNG one. image/JPEG and the empty type are
  // refused, with the type appended to the message.
  const std::vector<TReaderCase> cases = {
      {"image/pjpeg", &kJpeg, "", 227},
      {" image/jpeg; charset=binary", &kJpeg, "", 227},
      {"image/apng", &kPng, "", 32},
      {"image/gif+png", &kPng, "", 32},  // "png" is tested before "gif"
      {"image/gif", &kStrip, "", 540},
      {"image/JPEG", &kJpeg, "Unsupported image format: image/JPEG", 0},
      {"image/webp", &kPng, "Unsupported image format: image/webp", 0},
      {"text/plain", &kPng, "Unsupported image format: text/plain", 0},
      {"", &kPng, "Unsupported image format: ", 0},
  };
  for (const TReaderCase& c : cases) {
    SCOPED_TRACE(std::string("content type \"") + c.ContentType + "\"");
    // Freeing the stored bitmap first lets a refused type show up as a null bitmap. An unchanged
    // control count shows that no progress picture is left behind.
    TForm1TestAccess::FreeOriginalBitmap(Window());
    const int controls = Window().ControlCount();
    const std::vector<std::string> lines = Display(*c.Bytes, c.ContentType);
    const std::vector<std::string> errors = Errors();
    EXPECT_EQ(Window().ControlCount(), controls);
    // Refused types must also print no lines, which shows they fail before the conversion loop
    // starts.
    if (*c.Error == '\0') {
      EXPECT_TRUE(errors.empty()) << errors.front();
      ASSERT_NE(TForm1TestAccess::OriginalBitmap(Window()), nullptr);
      EXPECT_EQ(TForm1TestAccess::OriginalBitmap(Window())->Width(), c.Width);
    } else {
      EXPECT_EQ(errors, std::vector<std::string>{c.Error});
      EXPECT_TRUE(lines.empty());
      EXPECT_EQ(TForm1TestAccess::OriginalBitmap(Window()), nullptr);
    }
  }
}

TEST_F(ReaderChoiceTest, BytesOfAnotherKindFailInTheReaderBeforeTheProgressPicture) {
  // With no progress picture anywhere, getting past the decode would fail with
  // "Insect image not found."; the reader's own error shows it stopped before.
  InsectPictureTesting::UseLookupPaths({"/nonexistent/quill-box-insect.png"});
  // Each pair names a type its bytes do not match, the last being a PNG cut after 60 bytes. Each
  // must give exactly one error, no lines and no added control.
  for (const auto& [contentType, bytes] : std::vector<std::pair<std::string, std::string>>{
           {"image/jpeg", kPng}, {"image/png", kJpeg}, {"image/gif", kJpeg}, {"image/png", kPng.substr(0, 60)}}) {
    SCOPED_TRACE(contentType);
    const int controls = Window().ControlCount();
    const std::vector<std::string> lines = Display(bytes, contentType);
    const std::vector<std::string> errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0], "Insect image not found.");
    EXPECT_FALSE(errors[0].empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(Window().ControlCount(), controls);
  }
}

using ConversionTest = TConversionTest;

TEST_F(ConversionTest, StripIsShownFittedWithTheProgressLines) {
  // Zoom and pan get values other than their defaults, so that the checks below can show the
  // conversion leaves them untouched.
  TForm1TestAccess::Zoom(Window()) = 2.0;
  TForm1TestAccess::PanX(Window()) = -50;
  TForm1TestAccess::PanY(Window()) = -20;
  const std::vector<std::string> lines = Display(kStrip, "image/gif");
  ASSERT_TRUE(Errors().empty());

  // The lines: the start, one per row with the insect's place, the end.
  ASSERT_EQ(lines.size(), 330u + 2u);
  EXPECT_EQ(lines.front(), "starting bitmap calculation loop");
  EXPECT_EQ(lines.back(), "bitmap calculation loop ended");
  // InsectTop gives the y that every progress line carries, 716 here.
  const int32_t top = InsectTop(869, TForm1TestAccess::ImageAreaRatio(Window()));
  EXPECT_EQ(top, 716);
  for (int32_t row = 0; row < 330; ++row) {
    // The x is row * 1017 / 330 in integer division. Row 1 gives 3 and row 329 gives 1013, as the
    // two checks below confirm.
    ASSERT_EQ(lines[1 + row], "insect x=" + std::to_string(row * 1017 / 330) + " y=716") << "row " << row;
  }
  EXPECT_EQ(lines[2], "insect x=3 y=716");
  EXPECT_EQ(lines[330], "insect x=1013 y=716");

  // Fitted: 1017 wide (1017 / 540 < 706 / 330), aspect kept, at the area's corner.
  const TPixelSize fitted = FitSize(540, 330, 1017, 706);
  const TBitmap& picture = Window().Image1->Picture().Bitmap();
  EXPECT_EQ(picture.Width(), 1017);
  EXPECT_EQ(picture.Height(), fitted.Height);
  EXPECT_EQ(Window().Image1->Left(), 0);
  EXPECT_EQ(Window().Image1->Top(), 0);
  EXPECT_EQ(Insect(), nullptr);
  EXPECT_EQ(TForm1TestAccess::Zoom(Window()), 2.0);
  EXPECT_EQ(TForm1TestAccess::PanX(Window()), -50);
  EXPECT_EQ(TForm1TestAccess::PanY(Window()), -20);

  Settle();
  const TDecodedImage source = Decode(kStrip, "image/gif");
  // The screen is sampled every 97 rows and 101 columns. Each sample is compared with the source
  // pixel that the integer back-scaling maps it to.
  for (int y = 5; y < fitted.Height; y += 97) {
    for (int x = 3; x < fitted.Width; x += 101) {
      const int32_t sourceX = x * 540 / fitted.Width;
      const int32_t sourceY = y * 330 / fitted.Height;
      ASSERT_EQ(ScreenPixel(x, y), Rgb(source, sourceX, sourceY)) << x << "," << y;
    }
  }
  // Below the picture the image area shows the window's background, not black.
  EXPECT_EQ(ScreenPixel(500, fitted.Height + 20), Background());
  // A background of 0 would let the previous check pass even if the area were left black.
  EXPECT_NE(Background(), 0u);
}

TEST_F(ConversionTest, ChannelsKeepTheirUpperByteAndAlphaIsDropped) {
  // 16-bit RGBA samples, as the file stores them, and the bitmap's bytes they give.
  struct TPixel {
    uint16_t Red, Green, Blue, Alpha;
    uint32_t Rgb;
  };
  // Only the upper byte of each channel survives, so 0x1234, 0xABCD, 0x8000 gives 0x12AB80, and an
  // alpha of 0 does not blank the colour.
  const TPixel kPixels[2][2] = {
      {{65535, 256, 255, 65535, 0xFF0100}, {0x1234, 0xABCD, 0x8000, 0, 0x12AB80}},  // alpha 0 keeps its colour
      {{0x00FF, 0xFFFF, 0x0100, 0x8000, 0x00FF01}, {0x7FFF, 0x80FF, 0x0001, 0, 0x7F8000}},
  };
  // Each sample is written upper byte first, the order PNG uses for 16-bit data.
  const std::string png = EncodePng(2, 2, 16, PNG_COLOR_TYPE_RGB_ALPHA, [&](int y, uint8_t* row) {
    for (const TPixel& pixel : kPixels[y])
      for (uint16_t sample : {pixel.Red, pixel.Green, pixel.Blue, pixel.Alpha}) {
        *row++ = static_cast<uint8_t>(sample >> 8);
        *row++ = static_cast<uint8_t>(sample);
      }
  });
  Display(png, "image/png");
  ASSERT_TRUE(Errors().empty());
  const TBitmap* stored = TForm1TestAccess::OriginalBitmap(Window());
  ASSERT_NE(stored, nullptr);
  ASSERT_EQ(stored->Width(), 2);
  ASSERT_EQ(stored->Height(), 2);
  // The stored bitmap holds three bytes per pixel, leaving no room for alpha.
  EXPECT_EQ(stored->PixelFormat(), TPixelFormat::pf24bit);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 2; ++x) EXPECT_EQ(Rgb(*stored, x, y), kPixels[y][x].Rgb) << x << "," << y;
}

TEST_F(ConversionTest, OneRowStripLeavesTheInsectAtZero) {
  // With a single row, the only progress line is for row 0, and 0 * 1017 / 1 puts the insect at x
  // 0.
  const std::vector<std::string> lines = Display(kOneRow, "image/gif");
  ASSERT_TRUE(Errors().empty());
  EXPECT_EQ(lines, (std::vector<std::string>{"starting bitmap calculation loop", "insect x=0 y=716",
                                              "bitmap calculation loop ended"}));
  // A 1 x 1 strip is enlarged to the area's height, the smaller scale.
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Width(), 706);
  EXPECT_EQ(Window().Image1->Picture().Bitmap().Height(), 706);
}

TEST_F(ConversionTest, SecondStripGoesIntoTheSameStoredBitmap) {
  Display(kJpeg, "image/jpeg");
  const TBitmap* first = TForm1TestAccess::OriginalBitmap(Window());
  Display(kStrip, "image/gif");
  ASSERT_TRUE(Errors().empty());
  // Equal pointers show that the second conversion reused the first one's bitmap object, now 540
  // wide instead of 227.
  EXPECT_EQ(TForm1TestAccess::OriginalBitmap(Window()), first);
  EXPECT_EQ(first->Width(), 540);
}

// The progress picture as the screen shows it while the conversion runs: a timer
// that fires inside the conversion's event processing looks at it.
TEST_F(ConversionTest, InsectIsVisibleWhileItCrawls) {
  // Filled by the timer callback: whether it fired, what it saw of the insect control, and how
  // many opaque sample pixels matched the screen.
  struct TSeen {
    TConversionTest* Test;
    TPicture Expected;
    bool Fired = false;
    bool Running = false;
    bool Visible = false;
    int32_t Left = -1, Top = -1, Width = 0, Height = 0;
    int Opaque = 0, Matching = 0;
  } seen{this, {}};
  seen.Expected.LoadFromFile(QB_INSECT_PICTURE);

  // Looked at once it has crawled a third of the way, where it got by steps.
  g_timeout_add(
      1,
      [](gpointer data) -> gboolean {
        auto* s = static_cast<TSeen*>(data);
        TImage* insect = s->Test->Insect();
        // The timer keeps firing until the insect exists and has reached x 339, a third of the
        // 1017 wide area.
        if (insect == nullptr || insect->Left() < 339) return G_SOURCE_CONTINUE;
        s->Fired = true;
        s->Running = Form1->ConversionRunning();
        // Settle runs inside the conversion's own event processing, so the screen is read while
        // the conversion is still going.
        s->Test->Settle();
        s->Visible = insect->Visible();
        s->Left = insect->Left();
        s->Top = insect->Top();
        s->Width = insect->Width();
        s->Height = insect->Height();
        const TBitmap& bitmap = s->Expected.Bitmap();
        for (int32_t y = 0; y < std::min(bitmap.Height(), 48); y += 3) {
          for (int32_t x = 0; x < std::min(bitmap.Width(), 48); x += 3) {
            // Only the top-left 48 by 48 is sampled, every third pixel. In a 32-bit picture,
            // pixels whose alpha byte is not 255 are skipped, since blending changes their screen
            // colour.
            if (bitmap.PixelFormat() == TPixelFormat::pf32bit && bitmap.ScanLine(y)[x * 4 + 3] != 255) continue;
            ++s->Opaque;
            s->Matching += s->Test->ScreenPixel(s->Left + x, s->Top + y) == Rgb(bitmap, x, y) ? 1 : 0;
          }
        }
        return G_SOURCE_REMOVE;
      },
      &seen);
  const std::vector<std::string> lines = Display(kStrip, "image/gif");
  // The timer is removed in case its condition was never met, because seen ends with this test.
  g_source_remove_by_user_data(&seen);
  ASSERT_TRUE(Errors().empty());
  ASSERT_TRUE(seen.Fired);
  EXPECT_TRUE(seen.Running);
  EXPECT_TRUE(seen.Visible);
  EXPECT_EQ(seen.Top, 716);
  EXPECT_EQ(seen.Width, 48);
  EXPECT_EQ(seen.Height, 48);
  EXPECT_GE(seen.Left, 339);
  EXPECT_GT(seen.Opaque, 20);
  EXPECT_EQ(seen.Matching, seen.Opaque);
  EXPECT_EQ(CountPrefixed(lines, "insect x="), 330);

  // Gone once the strip is shown: the window's background is back where it crawled.
  EXPECT_EQ(Insect(), nullptr);
  EXPECT_FALSE(Window().ConversionRunning());
  Settle();
  // The centre of the insect's 48 by 48 box must show the background again.
  EXPECT_EQ(ScreenPixel(seen.Left + 24, seen.Top + 24), Background());
}

TEST_F(ConversionTest, MissingProgressPictureLeavesTheWindowAsItWas) {
  Display(kJpeg, "image/jpeg");
  ASSERT_TRUE(Errors().empty());
  const TBitmap& picture = Window().Image1->Picture().Bitmap();
  // A copy of the shown bitmap's bytes before the failing call, to show afterwards that the
  // picture is unchanged.
  const std::vector<uint8_t> shown(picture.ScanLine(0), picture.ScanLine(0) + picture.RowStride() * picture.Height());
  const TBitmap* stored = TForm1TestAccess::OriginalBitmap(Window());
  const int controls = Window().ControlCount();

  // No file at the system's place, and a folder of the picture's name in the
  // working directory, which does not count.
  TTempDir folder("qb-insect");
  // A directory named like the local picture, inside the working directory the lookup then uses,
  // must not be taken for the picture.
  ASSERT_EQ(mkdir(folder.File(kLocalInsectPicture).c_str(), 0755), 0);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.Path());
  InsectPictureTesting::UseLookupPaths({folder.File("pixmaps/quill-box-insect.png"), kLocalInsectPicture});
  const std::vector<std::string> lines = Display(kStrip, "image/gif");
  std::filesystem::current_path(previous);

  EXPECT_EQ(Errors(), std::vector<std::string>{"Insect image not found."});
  EXPECT_TRUE(lines.empty());
  EXPECT_EQ(Window().ControlCount(), controls);
  EXPECT_EQ(TForm1TestAccess::OriginalBitmap(Window()), stored);
  EXPECT_EQ(stored->Width(), 227);
  // The copy counts three bytes per pixel, so its size over 3 equals the pixel count only when
  // rows carry no padding, which the byte comparison below relies on.
  ASSERT_EQ(picture.Width() * picture.Height(), static_cast<int32_t>(shown.size() / 3));
  EXPECT_TRUE(std::equal(shown.begin(), shown.end(), picture.ScanLine(0)));
}

TEST(InsectPictureLookup, FirstExistingFileWinsAndFoldersDoNotCount) {
  TTempDir folder("qb-lookup");
  const std::string first = folder.File("first.png");
  const std::string second = folder.File("second.png");
  const std::string directory = folder.File("folder.png");
  for (const std::string& file : {first, second}) {
    FILE* created = std::fopen(file.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);
  }
  ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
  struct TCase {
    std::vector<std::string> Paths;
    std::string Found;  // empty: not found
  };
  // Paths are tried in order: the first existing regular file wins, missing files and directories
  // are passed over, and the lookup throws when none is left.
  const std::vector<TCase> cases = {
      {{first, second}, first},
      {{folder.File("missing.png"), second}, second},
      {{directory, second}, second},
      {{directory, folder.File("missing.png")}, ""},
  };
  for (const TCase& c : cases) {
    InsectPictureTesting::UseLookupPaths(c.Paths);
    if (c.Found.empty()) {
      // The inner catch checks the message and rethrows, so that EXPECT_THROW still sees the
      // Exception.
      EXPECT_THROW(
          {
            try {
              FindInsectPicture();
            } catch (const Exception& error) {
              EXPECT_STREQ(error.what(), "Insect image not found.");
              throw;
            }
          },
          Exception);
    } else {
      EXPECT_EQ(FindInsectPicture(), c.Found);
    }
  }
  // Reset keeps these temporary paths from outlasting this test, which has no fixture to clear
  // them.
  InsectPictureTesting::Reset();
}

}  // namespace
