/*
 * Tests the file helpers. TFileStream creates a file, or empties an existing one, and opens it for
 * writing. It gives a new file the bits 0666 less the umask, and it writes every byte it is given.
 * Failures to open or write raise EInOutError messages that quote the path and the system's
 * reason. CreateDir makes one directory level with the bits 0777 less the umask, and
 * DirectoryExists follows symbolic links. ModeOf reads a file's permission bits, and TUmask sets
 * the process mask for one scope so each loop pass checks its own mask.
 */
#include "platform/runtime/files.h"

#include "platform/runtime/exception.h"
#include "platform/runtime/streams.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Keeps only the permission, setuid, setgid and sticky bits (07777) of the mode; a failed stat is
// recorded as a test failure, and the zeroed struct then yields 0.
mode_t ModeOf(const std::string& path) {
  struct stat status {};
  EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Sets the process's file-creation mask for one scope.
class TUmask {
public:
  // umask returns the mask it replaces, which is kept so the destructor can put it back; the mask
  // applies to the whole process.
  explicit TUmask(mode_t mask) : FOld(::umask(mask)) {}
  ~TUmask() { ::umask(FOld); }

private:
  mode_t FOld;
};

TEST(FileStream, CreatesWithDefaultBitsLessTheUmask) {
  TTempDir dir;
  // Mask 0 shows the full default bits; for example, 027 must give 0640 for the file and 0750 for
  // the folder.
  for (mode_t mask : {mode_t{022}, mode_t{027}, mode_t{077}, mode_t{0}}) {
    TUmask scope(mask);
    // to_string prints the mask in decimal (022 gives "f18"), so each pass creates new names and
    // never meets a file from an earlier pass.
    const std::string file = dir.File("f" + std::to_string(mask));
    const std::string folder = dir.File("d" + std::to_string(mask));
    { TFileStream stream(file); }
    // The stream in the braces is opened and closed at once, so the file exists with its creation
    // mode before it is inspected.
    ASSERT_TRUE(CreateDir(folder));
    EXPECT_EQ(ModeOf(file), 0666 & ~mask) << "umask " << mask;
    EXPECT_EQ(ModeOf(folder), 0777 & ~mask) << "umask " << mask;
  }
}

TEST(FileStream, EmptiesAnExistingFileAndWritesEveryByte) {
  TTempDir dir;
  const std::string path = dir.File("strip.gif");
  // Pre-filling 5000 bytes lets the size check below prove that opening truncates.
  std::ofstream(path, std::ios::binary) << std::string(5000, 'x');

  TMemoryStream source;
  std::string bytes;
  // Because 7 is odd, i*7 cut to a char cycles through all 256 byte values, NUL and high bytes
  // included.
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7));
  source.Write(bytes.data(), bytes.size());
  // Write leaves the position at the end, so the source is rewound for CopyFrom to read from its
  // first byte.
  source.SetPosition(0);
  {
    TFileStream stream(path);
    // A size of 0 right after opening shows that the 5000 old bytes were dropped.
    EXPECT_EQ(stream.Size(), 0);
    stream.CopyFrom(source, source.Size());
    EXPECT_EQ(stream.Size(), static_cast<int64_t>(bytes.size()));
  }
  // This check runs after the closing brace has destroyed the stream.
  EXPECT_EQ(ReadFileBytes(path), bytes);
}

TEST(FileStream, OpenFailureNamesThePathAndTheReason) {
  TTempDir dir;
  struct TCase {
    std::string Path;
    const char* Reason;
  };
  // A directory fails with EISDIR and a path under a missing folder fails with ENOENT; the message
  // ends with strerror of that code.
  const TCase cases[] = {
      {dir.Path(), std::strerror(EISDIR)},
      {dir.File("missing/strip.jpg"), std::strerror(ENOENT)},
  };
  for (const TCase& c : cases) {
    try {
      TFileStream stream(c.Path);
      ADD_FAILURE() << "opened " << c.Path;
    } catch (const EInOutError& error) {
      EXPECT_EQ(error.Message(), "Unable to open file \"" + c.Path + "\" for writing: " + c.Reason);
    }
  }
}

// The system would stop reading the name at the NUL and open a file of another name.
TEST(FileStream, ANameHoldingANulByteIsRefusedWithoutTouchingAnyFile) {
  TTempDir dir;
  // Building the name with std::string keeps the embedded NUL, which a C string would cut off.
  const std::string path = dir.File(std::string("strip") + '\0' + "x.jpg");
  try {
    TFileStream stream(path);
    ADD_FAILURE() << "opened a name with a NUL byte";
  } catch (const EInOutError& error) {
    // The message shows the NUL as the two characters backslash and zero.
    EXPECT_EQ(error.Message(),
              "Unable to open file \"" + dir.File("strip\\0x.jpg") + "\" for writing: the file name holds a NUL byte");
  }
  // An empty directory proves that no file named "strip" was created.
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(FileStream, WriteFailureNamesThePathAndTheReason) {
  // Opening /dev/full succeeds, but every write to it fails with ENOSPC.
  TFileStream stream("/dev/full");
  const char byte = 'x';
  try {
    stream.Write(&byte, 1);
    ADD_FAILURE() << "a write to /dev/full succeeded";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.Message(), std::string("Unable to write to file \"/dev/full\": ") + std::strerror(ENOSPC));
  }
}

TEST(FileStream, CopyFromAShortSourceFails) {
  TTempDir dir;
  TMemoryStream source;
  source.Write("abc", 3);
  source.SetPosition(0);
  TFileStream stream(dir.File("short"));
  // The source holds 3 bytes but 4 are asked for, so the copy raises.
  EXPECT_THROW(stream.CopyFrom(source, 4), EInOutError);
  // The 3 bytes read before the shortfall are already in the file.
  EXPECT_EQ(ReadFileBytes(dir.File("short")), "abc");
}

TEST(Directories, ExistenceFollowsLinks) {
  TTempDir dir;
  ASSERT_TRUE(CreateDir(dir.File("real")));
  std::ofstream(dir.File("plain")) << "x";
  // Three links are made: one to a directory, one to a name that does not exist, and one to a
  // plain file.
  ASSERT_EQ(::symlink(dir.File("real").c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("gone").c_str(), dir.File("broken").c_str()), 0);
  ASSERT_EQ(::symlink(dir.File("plain").c_str(), dir.File("filelink").c_str()), 0);

  struct TCase {
    const char* Name;
    bool Directory;
  } const cases[] = {{"real", true}, {"link", true}, {"plain", false},
                     {"broken", false}, {"filelink", false}, {"none", false}};
  // Only the real directory and the link to it count as directories; the broken link and the link
  // to a file do not.
  for (const TCase& c : cases) EXPECT_EQ(DirectoryExists(dir.File(c.Name)), c.Directory) << c.Name;
}

TEST(Directories, CreatesOnlyOneMissingLevel) {
  TTempDir dir;
  // A missing parent makes CreateDir return false, and the parent is not created along the way.
  EXPECT_FALSE(CreateDir(dir.File("a/b")));
  EXPECT_FALSE(DirectoryExists(dir.File("a")));
  EXPECT_TRUE(CreateDir(dir.File("a")));
  // An existing directory makes CreateDir return false.
  EXPECT_FALSE(CreateDir(dir.File("a")));
  std::ofstream(dir.File("plain")) << "x";
  // A plain file already holding the name also makes CreateDir return false.
  EXPECT_FALSE(CreateDir(dir.File("plain")));
}

}  // namespace
