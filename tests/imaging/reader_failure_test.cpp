// Bytes a reader must refuse: cut short, damaged, of another format, or from a stream
// that fails.

#include "image_test_support.h"

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/runtime/exception.h"
#include "platform/runtime/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <jpeglib.h>

namespace {

enum class TFormat { kJpeg, kPng, kGif };

std::unique_ptr<TImageReader> MakeReader(TFormat format) {
  switch (format) {
    case TFormat::kJpeg: return std::make_unique<TJpegReader>();
    case TFormat::kPng: return std::make_unique<TPngReader>();
    case TFormat::kGif: return std::make_unique<TGifReader>();
  }
  return nullptr;
}

const char* SampleOf(TFormat format) {
  switch (format) {
    case TFormat::kJpeg: return "jpeg/testimgint.jpg";
    case TFormat::kPng: return "pngsuite/basn2c08.png";
    case TFormat::kGif: return "gif/interlaced.gif";
  }
  return "";
}

// The bytes of a sample after `change`.
std::string Changed(TFormat format, const std::function<void(std::string&)>& change) {
  std::string bytes = ReadFileBytes(TestImagesDir() / SampleOf(format));
  change(bytes);
  return bytes;
}

std::string FailureOf(TFormat format, const std::string& bytes) {
  const auto reader = MakeReader(format);
  auto result = Decode(*reader, bytes);
  if (std::holds_alternative<TDecodedImage>(result)) return "(decoded)";
  return std::get<std::string>(result);
}

TEST(ReaderFailure, TruncatedFilesFail) {
  struct TCase {
    TFormat Format;
    size_t DroppedFromEnd;  // SIZE_MAX: keep only the first half
    const char* Message;
  };
  const TCase kCases[] = {
      {TFormat::kJpeg, SIZE_MAX, "Premature end of JPEG file"},
      {TFormat::kJpeg, 2, "Premature end of JPEG file"},  // all but the end-of-image marker
      {TFormat::kPng, SIZE_MAX, "Read Error"},
      {TFormat::kPng, 12, "Read Error"},  // all but the IEND chunk
      {TFormat::kGif, SIZE_MAX, "Failed to read from given file"},
  };
  for (const TCase& c : kCases) {
    const std::string bytes = Changed(c.Format, [&](std::string& b) {
      b.resize(c.DroppedFromEnd == SIZE_MAX ? b.size() / 2 : b.size() - c.DroppedFromEnd);
    });
    EXPECT_EQ(FailureOf(c.Format, bytes), c.Message) << SampleOf(c.Format) << " cut to " << bytes.size();
  }
  // Every length up to the end of the headers, so that each header field is cut once.
  for (TFormat format : {TFormat::kJpeg, TFormat::kPng, TFormat::kGif})
    for (size_t length = 0; length < 400; ++length) {
      bool cut = false;
      const std::string bytes = Changed(format, [&](std::string& b) {
        cut = length < b.size();
        b.resize(std::min(length, b.size()));
      });
      if (!cut) break;
      EXPECT_NE(FailureOf(format, bytes), "(decoded)") << SampleOf(format) << " cut to " << length;
    }
}

TEST(ReaderFailure, DamagedDataFails) {
  struct TCase {
    TFormat Format;
    std::function<void(std::string&)> Damage;
    const char* Message;  // null: any failure
  };
  const TCase kCases[] = {
      // The CRC of the ancillary gAMA chunk, which libpng by default only warns about.
      {TFormat::kPng, [](std::string& b) { b[33 + 8 + 4 + 3] ^= 0x01; }, "gAMA: CRC error"},
      // A byte of compressed image data, which may fail the decompression before the CRC.
      {TFormat::kPng, [](std::string& b) { b[b.size() - 12 - 4 - 20] ^= 0x55; }, nullptr},
      // A marker in the middle of the entropy-coded data.
      {TFormat::kJpeg, [](std::string& b) { b.replace(b.size() / 2, 2, "\xFF\xD0"); },
       "Corrupt JPEG data: premature end of data segment"},
  };
  for (const TCase& c : kCases) {
    const std::string failure = FailureOf(c.Format, Changed(c.Format, c.Damage));
    EXPECT_NE(failure, "(decoded)");
    if (c.Message) {
      EXPECT_EQ(failure, c.Message);
    }
  }
}

TEST(ReaderFailure, BytesOfAnotherKindFailWithTheReadersMessage) {
  const std::string png = ReadFileBytes(TestImagesDir() / SampleOf(TFormat::kPng));
  const std::string jpeg = ReadFileBytes(TestImagesDir() / SampleOf(TFormat::kJpeg));
  const std::string gif = ReadFileBytes(TestImagesDir() / SampleOf(TFormat::kGif));
  const struct {
    TFormat Format;
    const std::string& Bytes;
    const char* Message;
  } kCases[] = {
      {TFormat::kJpeg, png, "Not a JPEG file: starts with 0x89 0x50"},
      {TFormat::kJpeg, gif, "Not a JPEG file: starts with 0x47 0x49"},
      {TFormat::kPng, jpeg, "Not a PNG file"},
      {TFormat::kPng, gif, "Not a PNG file"},
      {TFormat::kGif, png, "Data is not in GIF format"},
      {TFormat::kGif, jpeg, "Data is not in GIF format"},
  };
  for (const auto& c : kCases) EXPECT_EQ(FailureOf(c.Format, c.Bytes), c.Message);
}

// testorig.jpg with two stray bytes between its APP0 segment and the next marker.
std::string JpegWithStrayBytes() {
  std::string bytes = ReadFileBytes(TestImagesDir() / "jpeg/testorig.jpg");
  EXPECT_EQ(bytes.substr(2, 2), "\xFF\xE0");
  const size_t app0End = 4 + (static_cast<uint8_t>(bytes[4]) << 8 | static_cast<uint8_t>(bytes[5]));
  bytes.insert(app0End, "\x12\x34", 2);
  return bytes;
}

// libjpeg's own decode of `bytes` to RGBA rows, its warnings unheard (the default
// error manager would print them). Empty when libjpeg fails.
std::vector<uint8_t> DecodeWithLibjpeg(const std::string& bytes, int& warnings) {
  jpeg_decompress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  errors.emit_message = [](j_common_ptr common, int level) {
    if (level < 0) common->err->num_warnings++;
  };
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  const size_t rowBytes = static_cast<size_t>(info.output_width) * 4;
  std::vector<uint8_t> pixels(rowBytes * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels.data() + rowBytes * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  warnings = static_cast<int>(errors.num_warnings);
  jpeg_destroy_decompress(&info);
  return pixels;
}

TEST(ReaderFailure, StrayBytesBeforeAJpegMarkerLoseNothing) {
  const std::string stray = JpegWithStrayBytes();
  int warnings = 0;
  const std::vector<uint8_t> library = DecodeWithLibjpeg(stray, warnings);
  EXPECT_EQ(warnings, 1);  // "Corrupt JPEG data: 2 extraneous bytes before marker 0xdb"

  auto ours = Decode(*MakeReader(TFormat::kJpeg), stray);
  ASSERT_TRUE(std::holds_alternative<TDecodedImage>(ours)) << std::get<std::string>(ours);
  const TDecodedImage& image = std::get<TDecodedImage>(ours);
  ASSERT_EQ(image.Width(), 227);
  ASSERT_EQ(image.Height(), 149);
  ASSERT_EQ(library.size(), size_t{227} * 149 * 4);
  EXPECT_EQ(std::memcmp(image.ScanLine(0), library.data(), library.size()), 0);

  // The same image as the file without the stray bytes.
  auto clean = Decode(*MakeReader(TFormat::kJpeg), ReadFileBytes(TestImagesDir() / "jpeg/testorig.jpg"));
  ASSERT_TRUE(std::holds_alternative<TDecodedImage>(clean));
  EXPECT_EQ(std::memcmp(std::get<TDecodedImage>(clean).ScanLine(0), image.ScanLine(0), library.size()), 0);

  // Cut short or damaged in its entropy-coded data, it still fails.
  const struct {
    std::function<void(std::string&)> Damage;
    const char* Message;
  } kDamaged[] = {
      {[](std::string& b) { b.resize(b.size() / 2); }, "Premature end of JPEG file"},
      {[](std::string& b) { b.resize(b.size() - 2); }, "Premature end of JPEG file"},
      {[](std::string& b) { b.replace(b.size() / 2, 2, "\xFF\xD0"); }, "Corrupt JPEG data: premature end of data segment"},
  };
  for (const auto& c : kDamaged) {
    std::string bytes = stray;
    c.Damage(bytes);
    EXPECT_EQ(FailureOf(TFormat::kJpeg, bytes), c.Message);
  }
}

// Serves a file's bytes and then fails the way a broken file or socket would.
class TFailingStream : public TStream {
public:
  TFailingStream(std::string bytes, size_t failAt) : FBytes(std::move(bytes)), FFailAt(std::min(failAt, FBytes.size())) {}
  size_t Read(void* buffer, size_t count) override {
    if (FPosition >= FFailAt) throw EInOutError("The stream broke");
    const size_t n = std::min(count, FFailAt - FPosition);
    std::memcpy(buffer, FBytes.data() + FPosition, n);
    FPosition += n;
    return n;
  }
  void Write(const void*, size_t) override {}
  int64_t Size() const override { return static_cast<int64_t>(FBytes.size()); }
  int64_t Position() const override { return static_cast<int64_t>(FPosition); }
  void SetPosition(int64_t position) override { FPosition = static_cast<size_t>(position); }

private:
  std::string FBytes;
  size_t FFailAt;
  size_t FPosition = 0;
};

TEST(ReaderFailure, AStreamErrorPassesThroughUnchanged) {
  for (TFormat format : {TFormat::kJpeg, TFormat::kPng, TFormat::kGif})
    for (size_t share : {0, 10, 50, 99}) {
      std::string bytes = ReadFileBytes(TestImagesDir() / SampleOf(format));
      const size_t failAt = bytes.size() * share / 100;
      TFailingStream stream(std::move(bytes), failAt);
      TDecodedImage image;
      const auto reader = MakeReader(format);
      try {
        reader->Read(stream, image);
        ADD_FAILURE() << SampleOf(format) << " decoded from a stream that broke at " << failAt;
      } catch (const EInOutError& error) {
        EXPECT_EQ(error.Message(), "The stream broke");
      }
    }
}

TEST(ReaderFailure, ReadsFromTheStreamsPosition) {
  for (TFormat format : {TFormat::kJpeg, TFormat::kPng, TFormat::kGif}) {
    const std::string prefix = "not part of the image";
    const std::string bytes = ReadFileBytes(TestImagesDir() / SampleOf(format));
    TMemoryStream stream;
    stream.Write(prefix.data(), prefix.size());
    stream.Write(bytes.data(), bytes.size());
    stream.SetPosition(static_cast<int64_t>(prefix.size()));
    TDecodedImage image;
    MakeReader(format)->Read(stream, image);
    EXPECT_GT(image.Width(), 0) << SampleOf(format);
    EXPECT_GT(stream.Position(), static_cast<int64_t>(prefix.size()));
  }
}

// The GIF inputs that once crashed or hung a decoder, with their logical screen cut down
// to 16 × 16 so that they get past the size limit to the frame data.
TEST(ReaderFailure, HostileGifsEndCleanlyOnASmallScreen) {
  for (const auto& entry : std::filesystem::directory_iterator(TestImagesDir() / "gif")) {
    if (!entry.path().filename().string().starts_with("issue-")) continue;
    std::string bytes = ReadFileBytes(entry.path());
    ASSERT_GT(bytes.size(), 10u);
    bytes.replace(6, 4, std::string("\x10\x00\x10\x00", 4));
    const std::string outcome = FailureOf(TFormat::kGif, bytes);
    EXPECT_FALSE(outcome.empty()) << entry.path();
  }
}

}  // namespace
