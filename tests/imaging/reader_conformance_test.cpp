// Every real-world sample image, decoded by our readers and by gdk-pixbuf.

#include "image_test_support.h"

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// The outcome a sample is held to; any sample not listed in kExceptions must give kSamePixels.
enum class TOutcome {
  kSamePixels,  // decodes to gdk-pixbuf's pixels
  kFails,       // fails with the reader's error
  kAnyClean,    // a crash or stall input: decodes or fails, but returns
};

// The samples that do not simply decode. Whatever we decode of a crash or stall input
// must still agree with gdk-pixbuf when that decodes it too.
const std::map<std::string, TOutcome> kExceptions = {
    {"jpeg/monkey12.jpg", TOutcome::kFails},  // 12-bit samples
    {"gif/issue-101-infinite-empty-loop.gif", TOutcome::kAnyClean},
    {"gif/issue-117-out-of-range.gif", TOutcome::kAnyClean},
    {"gif/issue-208-block-type-beta.gif", TOutcome::kAnyClean},
    {"gif/issue-208-block-type.gif", TOutcome::kAnyClean},
    {"gif/issue-209-extension-block-type.gif", TOutcome::kAnyClean},
    {"gif/issue-96-small-codesize-2.gif", TOutcome::kAnyClean},
    {"gif/issue-96-small-codesize.gif", TOutcome::kAnyClean},
};

// Collects every .png, .jpg and .gif in the three sample folders as "folder/file", the form that
// kExceptions and ReaderFor use. The extension test is case-sensitive, and other files are
// skipped. Sorting fixes the order and names of the test instances whatever order the directory
// gives.
std::vector<std::string> SampleImages() {
  std::vector<std::string> names;
  for (const char* folder : {"pngsuite", "jpeg", "gif"})
    for (const auto& entry : std::filesystem::directory_iterator(TestImagesDir() / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension == ".png" || extension == ".jpg" || extension == ".gif")
        names.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
  std::sort(names.begin(), names.end());
  return names;
}

// Goes by the name's ending only; whatever is neither .jpg nor .png, which from SampleImages means
// .gif, gets the GIF reader.
std::unique_ptr<TImageReader> ReaderFor(const std::string& name) {
  if (name.ends_with(".jpg")) return std::make_unique<TJpegReader>();
  if (name.ends_with(".png")) return std::make_unique<TPngReader>();
  return std::make_unique<TGifReader>();
}

class SampleImage : public testing::TestWithParam<std::string> {};

TEST_P(SampleImage, DecodesLikeTheReferenceOrFailsCleanly) {
  const std::string& name = GetParam();
  const auto found = kExceptions.find(name);
  const TOutcome outcome = found == kExceptions.end() ? TOutcome::kSamePixels : found->second;

  // Our reader gets the whole file from memory, while gdk-pixbuf reads it by path through its
  // whole-file loader.
  const auto reader = ReaderFor(name);
  auto ours = Decode(*reader, ReadFileBytes(TestImagesDir() / name));
  auto reference = DecodeFileWithPixbuf(TestImagesDir() / name);

  // A kFails sample needs only a non-empty message from our reader; the reference result is not
  // looked at.
  if (outcome == TOutcome::kFails) {
    ASSERT_TRUE(std::holds_alternative<std::string>(ours)) << "decoded, but should fail";
    EXPECT_FALSE(std::get<std::string>(ours).empty());
    return;
  }
  if (const auto* message = std::get_if<std::string>(&ours)) {
    EXPECT_EQ(outcome, TOutcome::kAnyClean) << "failed: " << *message;
    EXPECT_FALSE(message->empty());
    return;
  }
  // A kAnyClean sample that we decode but gdk-pixbuf refuses has nothing to compare with; a
  // kSamePixels sample that gdk-pixbuf refuses fails the ASSERT below.
  if (outcome == TOutcome::kAnyClean && !std::holds_alternative<TPixbuf>(reference)) return;
  ASSERT_TRUE(std::holds_alternative<TPixbuf>(reference)) << "gdk-pixbuf: " << std::get<std::string>(reference);
  ExpectSamePixels(std::get<TDecodedImage>(ours), std::get<TPixbuf>(reference).get());
}

// Test names are the path with every character that is not a letter or digit made "_", so
// "gif/sample_1.gif" becomes "gif_sample_1_gif".
INSTANTIATE_TEST_SUITE_P(Samples, SampleImage, testing::ValuesIn(SampleImages()),
                         [](const testing::TestParamInfo<std::string>& sample) {
                           std::string name = sample.param;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

}  // namespace
