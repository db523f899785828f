/*
 * Checks that RegisterComicImageReaders appends exactly three readers, JPEG, PNG and GIF in that
 * order, after the entries already registered. It also checks that those earlier entries stay
 * unchanged and that none of the three names was present before.
 */
#include "site/reader_registration.h"

#include "platform/imaging/gif_reader.h"
#include "platform/imaging/jpeg_reader.h"
#include "platform/imaging/png_reader.h"
#include "platform/imaging/reader_registry.h"

#include <gtest/gtest.h>

namespace {

TEST(ReaderRegistration, AddsThreeReadersBesideTheLibrarysOwn) {
  // A copy, so the earlier entries can still be compared after registration has changed the list.
  const std::vector<TImageReaderEntry> before = ImageReaderEntries();
  RegisterComicImageReaders();
  const auto& after = ImageReaderEntries();

  ASSERT_EQ(after.size(), before.size() + 3);
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].TypeName, before[i].TypeName);
    EXPECT_EQ(after[i].Extensions, before[i].Extensions);
  }
  const auto* added = &after[before.size()];
  EXPECT_EQ(added[0].TypeName, "JPEG Image");
  EXPECT_EQ(added[0].Extensions, "jpg");
  EXPECT_NE(dynamic_cast<TJpegReader*>(added[0].Create().get()), nullptr);
  EXPECT_EQ(added[1].TypeName, "PNG Image");
  EXPECT_EQ(added[1].Extensions, "png");
  EXPECT_NE(dynamic_cast<TPngReader*>(added[1].Create().get()), nullptr);
  EXPECT_EQ(added[2].TypeName, "GIF Image");
  EXPECT_EQ(added[2].Extensions, "gif");
  EXPECT_NE(dynamic_cast<TGifReader*>(added[2].Create().get()), nullptr);

  // Guards against one of the three names being one that was already registered before the call.
  for (const auto& entry : before) {
    for (const char* name : {"JPEG Image", "PNG Image", "GIF Image"}) EXPECT_NE(entry.TypeName, name);
  }
}

}  // namespace
