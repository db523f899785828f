/*
 * Checks the process-wide list of image readers. The JPEG, PNG and GIF readers must come first, in
 * that order, each with its type name, its extensions and a factory whose reader decodes a sample.
 * RegisterImageReader must append a new entry after them, and must refuse a null factory without
 * changing the list.
 */
#include "platform/imaging/reader_registry.h"

#include "image_test_support.h"

#include "platform/imaging/png_reader.h"
#include "platform/runtime/exception.h"

#include <gtest/gtest.h>

TEST(ReaderRegistry, HoldsTheLibrarysOwnReadersFirst) {
  const auto& entries = ImageReaderEntries();
  ASSERT_GE(entries.size(), 3u);
  const struct {
    const char* TypeName;
    const char* Extensions;
    const char* Sample;
  } kOwn[] = {
      {"JPEG Graphics", "jpg;jpeg", "jpeg/testorig.jpg"},
      {"Portable Network Graphics", "png", "pngsuite/basn6a08.png"},
      {"Graphics Interchange Format", "gif", "gif/sample_1.gif"},
  };
  // Only the first three entries are checked, since later ones may come from other registrations,
  // such as the one the next test adds to the same list.
  for (size_t i = 0; i < std::size(kOwn); ++i) {
    EXPECT_EQ(entries[i].TypeName, kOwn[i].TypeName);
    EXPECT_EQ(entries[i].Extensions, kOwn[i].Extensions);
    const auto reader = entries[i].Create();
    auto result = Decode(*reader, ReadFileBytes(TestImagesDir() / kOwn[i].Sample));
    EXPECT_TRUE(std::holds_alternative<TDecodedImage>(result)) << kOwn[i].TypeName;
  }
}

TEST(ReaderRegistry, RegistrationAddsAnEntryAfterTheOthers) {
  const size_t before = ImageReaderEntries().size();
  RegisterImageReader("PNG Image", "png", [] { return std::make_unique<TPngReader>(); });
  const auto& entries = ImageReaderEntries();
  ASSERT_EQ(entries.size(), before + 1);
  EXPECT_EQ(entries.back().TypeName, "PNG Image");
  EXPECT_EQ(entries.back().Extensions, "png");
  // The appended "png" entry leaves the library's PNG entry at index 1: a second registration for
  // an extension does not replace or reorder the first.
  EXPECT_EQ(entries[1].TypeName, "Portable Network Graphics");
  EXPECT_NE(dynamic_cast<TPngReader*>(entries.back().Create().get()), nullptr);

  // A null factory raises an Exception, and the size check after it shows that nothing was added
  // before the throw.
  EXPECT_THROW(RegisterImageReader("Nothing", "none", nullptr), Exception);
  EXPECT_EQ(ImageReaderEntries().size(), before + 1);
}
