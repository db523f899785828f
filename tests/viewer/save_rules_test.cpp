/*
 * Checks the pure naming rules for saving a comic: choosing an extension from the content type,
 * replacing a file name's extension, and joining the save folder name onto a folder.
 */
#include "viewer/save_rules.h"

#include <gtest/gtest.h>

namespace {

// The cases agree with a case-sensitive search for the full media type anywhere in the string,
// with JPEG tested before PNG. "image/pjpeg" and "image/apng" contain neither "image/jpeg" nor
// "image/png", so they get no extension.
TEST(SaveRules, ExtensionByContentType) {
  struct TCase {
    const char* ContentType;
    const char* Extension;
  } const cases[] = {
      {" image/gif", ".gif"},
      {"image/jpeg", ".jpg"},
      {" image/jpeg; charset=binary", ".jpg"},
      {" image/png", ".png"},
      {"image/gif image/png", ".gif"},   // the first test that holds wins
      {"image/png image/jpeg", ".jpg"},
      {" image/pjpeg", ""},              // read as JPEG elsewhere, but named without extension
      {" IMAGE/JPEG", ""},
      {" Image/Png", ""},
      {" image/apng", ""},
      {" text/html; charset=utf-8", ""},
      {"", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SaveRules::ContentTypeToExtension(c.ContentType), c.Extension) << '"' << c.ContentType << '"';
  }
}

// The replaced part starts at the last dot after the last '/' or '\\' that is not the first
// character of that final part. So "abc.png?w=1.5" loses only ".5", and an empty extension just
// strips it.
TEST(SaveRules, ExtensionReplacement) {
  struct TCase {
    const char* Name;
    const char* Extension;
    const char* Result;
  } const cases[] = {
      {"abc.gif", ".jpg", "abc.jpg"},
      {"abc", ".jpg", "abc.jpg"},
      {"abc.png?w=1.5", ".jpg", "abc.png?w=1.jpg"},
      {"x?width=800", ".jpg", "x?width=800.jpg"},
      {"f8063a60b389012fd5d4001dd8b71c47", ".gif", "f8063a60b389012fd5d4001dd8b71c47.gif"},
      {"a.b.c", ".png", "a.b.png"},
      {"abc.gif", "", "abc"},
      {"abc", "", "abc"},
      {".hidden", ".jpg", ".hidden.jpg"},  // a leading dot is no extension
      {".", ".gif", "..gif"},
      {"", ".jpg", ".jpg"},
      {"", "", ""},
      {"abc.", ".png", "abc.png"},
      {"dir\\.x", ".jpg", "dir\\.x.jpg"},  // a dot right after a separator is no extension
      {"a.b\\c", ".jpg", "a.b\\c.jpg"},    // a dot before the last separator is no extension
      {"a./b", ".jpg", "a./b.jpg"},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(SaveRules::ReplaceExtension(c.Name, c.Extension), c.Result) << c.Name << " + " << c.Extension;
  }
}

// A separator is added only when the folder does not already end in '/' or '\\', and an existing
// backslash is kept.
TEST(SaveRules, JoinPathAddsOneSeparator) {
  struct TCase {
    const char* Folder;
    const char* Result;
  } const cases[] = {
      {"/home/ann", "/home/ann/quill_box"},
      {"/home/ann/", "/home/ann/quill_box"},
      {"C:\\ann\\", "C:\\ann\\quill_box"},
      {"/", "/quill_box"},
  };
  for (const TCase& c : cases) EXPECT_EQ(SaveRules::JoinPath(c.Folder, SaveRules::kSaveFolderName), c.Result);
}

}  // namespace
