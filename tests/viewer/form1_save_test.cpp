/*
 * Tests the window's download action by driving it through its button. Each test gets a fresh
 * temporary HOME, and the download button is switched on. Save() loads bytes, a file name and a
 * content type into the window, then clicks the button. Tests then check the new error and log
 * lines and the files written under the quill_box folder inside HOME. TearDown puts HOME back as
 * it was, or unsets it if it was unset, because the variable is shared by the whole process.
 */
#include "tests/viewer/form1_fixture.h"

#include "tests/gui_support/toolkit_messages.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

class SaveTest : public TForm1Test {
protected:
  void SetUp() override {
    TForm1Test::SetUp();
    const char* home = std::getenv("HOME");
    // getenv gives null when HOME is unset; FOldHome then stays empty, so TearDown unsets HOME
    // instead of setting it.
    if (home) FOldHome = home;
    ::setenv("HOME", FHome.Path().c_str(), 1);
    // A freshly created window has this button disabled; enabling it here lets every test click it
    // without first showing a strip.
    Window().SaveComicButton->SetEnabled(true);
  }
  void TearDown() override {
    if (FOldHome) {
      ::setenv("HOME", FOldHome->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    TForm1Test::TearDown();
  }

  // Presses "download" for a window holding `bytes` named `fileName` with `contentType`.
  void Save(const std::string& bytes, const std::string& fileName, const std::string& contentType) {
    TForm1TestAccess::SetImage(Window(), bytes, fileName, contentType);
    Window().SaveComicButton->Click();
  }

  // Where saved files land; the fixture never creates it, so NothingToSave can check that it stays
  // absent.
  std::string Folder() const { return FHome.File("quill_box"); }

  TTempDir FHome;
  std::optional<std::string> FOldHome;
};

// The extension comes from the content type, which the window stores with a leading space. Only
// the text after the last dot is replaced, so "abc.png?w=1.5" with jpeg becomes "abc.png?w=1.jpg".
// Parameters after a semicolon are ignored. A type that is not matched exactly, such as
// "image/pjpeg" or "IMAGE/JPEG", drops the old extension and adds none: "abc.gif" becomes "abc".
TEST_F(SaveTest, FileNamesFromContentType) {
  struct TCase {
    const char* FileName;
    const char* ContentType;
    const char* Saved;
  } const cases[] = {
      {"abc.gif", " image/jpeg", "abc.jpg"},
      {"strip123", " image/png", "strip123.png"},
      {"x?width=800", " image/jpeg", "x?width=800.jpg"},
      {"abc.png?w=1.5", " image/jpeg", "abc.png?w=1.jpg"},
      {"abc.gif", " image/pjpeg", "abc"},
      {"abc.gif", " IMAGE/JPEG", "abc"},
      {"abc.gif", " image/gif; charset=binary", "abc.gif"},
      {"", " image/jpeg", ".jpg"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FileName + std::string(" /") + c.ContentType);
    // Each case writes different bytes, so a file left by an earlier case cannot satisfy the
    // check.
    const std::string bytes = std::string("bytes of ") + c.Saved;
    Save(bytes, c.FileName, c.ContentType);
    const std::string path = Folder() + "/" + c.Saved;
    EXPECT_EQ(NewErrors(), std::vector<std::string>{});
    EXPECT_EQ(NewLogLines(), std::vector<std::string>{"Comic saved successfully as " + path});
    EXPECT_EQ(ReadFileBytes(path), bytes);
  }
}

TEST_F(SaveTest, SavingAgainReplacesTheFile) {
  // The first file is far longer than the second, so reading back exactly "second" shows the old
  // file was truncated, not partly overwritten.
  Save(std::string(5000, 'a'), "same.gif", " image/gif");
  Save("second", "same.gif", " image/gif");
  EXPECT_EQ(ReadFileBytes(Folder() + "/same.gif"), "second");
  EXPECT_EQ(NewLogLines().size(), 2u);
}

// Three extra homes are prepared: one whose quill_box is a link to a real folder, one where a
// plain file holds that name, and one where a dangling link holds it.
TEST_F(SaveTest, HomeDirectoryRules) {
  TTempDir other;
  ASSERT_EQ(::mkdir(other.File("target").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(other.File("target").c_str(), other.File("quill_box").c_str()), 0);
  TTempDir withFile;
  std::ofstream(withFile.File("quill_box")) << "in the way";
  TTempDir withBrokenLink;
  ASSERT_EQ(::symlink("/nonexistent/nowhere", withBrokenLink.File("quill_box").c_str()), 0);

  struct TCase {
    const char* Name;
    std::optional<std::string> Home;  // none: unset
    std::string Error;                // empty: saved at SavedPath
    std::string SavedPath;
  } const cases[] = {
      {"unset", std::nullopt, "Could not find home directory.", ""},
      {"empty", std::string(), "Could not find home directory.", ""},
      {"ending in a slash", FHome.Path() + "/", "", FHome.Path() + "/quill_box/s.png"},
      {"link to a folder", other.Path(), "", other.Path() + "/quill_box/s.png"},
      {"plain file in the way", withFile.Path(), "Could not create quill_box directory.", ""},
      {"broken link in the way", withBrokenLink.Path(), "Could not create quill_box directory.", ""},
      {"missing home", FHome.File("gone"), "Could not create quill_box directory.", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    if (c.Home) {
      ::setenv("HOME", c.Home->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
    // Name "s" with a PNG type is saved as s.png.
    Save("png bytes", "s", " image/png");
    // An empty HOME fails the same way as an unset one. A trailing slash on HOME does not double
    // the slash in the logged path.
    if (c.Error.empty()) {
      EXPECT_EQ(NewErrors(), std::vector<std::string>{});
      EXPECT_EQ(NewLogLines(), std::vector<std::string>{"Comic saved successfully as " + c.SavedPath});
      EXPECT_EQ(ReadFileBytes(c.SavedPath), "png bytes");
    } else {
      EXPECT_EQ(NewErrors(), std::vector<std::string>{c.Error});
      EXPECT_TRUE(NewLogLines().empty());
    }
    // The window keeps what it had: a later save may still succeed.
    EXPECT_EQ(TForm1TestAccess::ImageFileName(Window()), "s");
    EXPECT_TRUE(Window().SaveComicButton->Enabled());
  }
  // The link case wrote through the link into target, and the plain file in the way kept its
  // bytes.
  EXPECT_EQ(ReadFileBytes(other.File("target/s.png")), "png bytes");
  EXPECT_EQ(ReadFileBytes(withFile.File("quill_box")), "in the way");
}

TEST_F(SaveTest, AFileThatCannotBeOpenedIsNamedWithTheReason) {
  // No name and no extension: the path is the folder itself.
  Save("bytes", "", " text/html");
  EXPECT_EQ(NewErrors(), std::vector<std::string>{"Unable to open file \"" + Folder() + "/\" for writing: " +
                                                  std::strerror(EISDIR)});
  EXPECT_TRUE(NewLogLines().empty());

  // A directory already named taken.gif makes opening it for writing fail with EISDIR. The error
  // quotes the path and the system's text for that code.
  ASSERT_EQ(::mkdir((Folder() + "/taken.gif").c_str(), 0700), 0);
  Save("bytes", "taken.gif", " image/gif");
  EXPECT_EQ(NewErrors(), std::vector<std::string>{"Unable to open file \"" + Folder() + "/taken.gif\" for writing: " +
                                                  std::strerror(EISDIR)});
}

TEST_F(SaveTest, FileNamesThatAreNotPlainText) {
  // A Latin-1 byte is a valid file name byte: saved under exactly that name, logged
  // with it, and shown in the pane with the byte replaced.
  GuiTest::TToolkitMessages messages;
  Save("latin bytes", "caf\xe9.gif", " image/gif");
  EXPECT_EQ(NewErrors(), std::vector<std::string>{});
  EXPECT_EQ(NewLogLines(), std::vector<std::string>{"Comic saved successfully as " + Folder() + "/caf\xe9.gif"});
  EXPECT_EQ(ReadFileBytes(Folder() + "/caf\xe9.gif"), "latin bytes");
  // The bytes EF BF BD are UTF-8 for the replacement character U+FFFD, which takes the place of
  // the Latin-1 byte in the pane.
  const std::string shown = "Comic saved successfully as " + Folder() + "/caf\xef\xbf\xbd.gif";
  const std::string pane = Window().Memo1->WidgetText();
  ASSERT_GE(pane.size(), shown.size());
  EXPECT_EQ(pane.substr(pane.size() - shown.size()), shown);
  // The toolkit logged no warnings while the non-UTF-8 text reached the pane.
  EXPECT_EQ(messages.Messages(), std::vector<std::string>{});

  // A NUL byte would cut the name short: refused, and nothing is written.
  Save("nul bytes", std::string("nul") + '\0' + "x.gif", " image/gif");
  // The message writes the NUL as the two characters backslash and 0.
  EXPECT_EQ(NewErrors(), std::vector<std::string>{"Unable to open file \"" + Folder() +
                                                  "/nul\\0x.gif\" for writing: the file name holds a NUL byte"});
  EXPECT_TRUE(NewLogLines().empty());
  std::vector<std::string> names;
  // Only the Latin-1 file is in the folder: the refused name created nothing.
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"caf\xe9.gif"});
}

TEST_F(SaveTest, FolderAndFileGetTheDefaultBitsLessTheUmask) {
  // With umask 027, the folder's 0777 becomes 0750 and the file's 0666 becomes 0640. The mask is
  // restored right after the save because it is process-wide.
  const mode_t old = ::umask(027);
  Save("bytes", "m.gif", " image/gif");
  ::umask(old);
  struct stat folder {}, file {};
  ASSERT_EQ(::stat(Folder().c_str(), &folder), 0);
  ASSERT_EQ(::stat((Folder() + "/m.gif").c_str(), &file), 0);
  EXPECT_EQ(folder.st_mode & 07777, 0750u);
  EXPECT_EQ(file.st_mode & 07777, 0640u);
}

TEST_F(SaveTest, NothingToSave) {
  // No stream yet.
  Window().SaveComicButton->Click();
  EXPECT_EQ(NewLogLines(), std::vector<std::string>{"No comic to save."});

  // Both attempts of a date failed: the stream is empty.
  TForm1TestAccess::SetImage(Window(), "old strip", "old.gif", " image/gif");
  // No replies are served, so both requested dates fail. This empties the stream that held "old
  // strip".
  TForm1TestAccess::SetGoComics(Window(), std::make_unique<TGoComics>("garfield"));
  Window().ShowComicForDate("garfield", EncodeDate(2024, 6, 20));
  // Drains the fetch log so that only the click's line is compared.
  NewLogLines();
  Window().SaveComicButton->Click();
  EXPECT_EQ(NewLogLines(), std::vector<std::string>{"No comic to save."});
  EXPECT_TRUE(NewErrors().empty());
  struct stat status {};
  // stat failing shows the folder is not created when there is nothing to save.
  EXPECT_NE(::stat(Folder().c_str(), &status), 0);
}

TEST_F(SaveTest, AfterASelectionChangeThePreviousImageIsSaved) {
  TForm1TestAccess::SetImage(Window(), "kept bytes", "kept", " image/png");
  // Changing the selection does not clear the stored image, so the later click still saves it as
  // kept.png.
  Window().ComboBox1->SetItemIndex(3);
  Window().ComboBox1Change(Window().ComboBox1);
  Window().SaveComicButton->Click();
  EXPECT_EQ(ReadFileBytes(Folder() + "/kept.png"), "kept bytes");
}

}  // namespace
