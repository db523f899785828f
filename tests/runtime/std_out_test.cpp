/*
 * Tests WriteLn and OccupyClosedStandardDescriptors. StdoutRedirect points descriptor 1 at a
 * temporary file or at /dev/full for one scope and then restores it. The tests check that each
 * line ends in a line feed and that write failures raise EInOutError carrying the system's reason.
 * They also check that closed descriptors 0 to 2 are filled with ones on which every write fails
 * with EBADF, while open descriptors are left in place.
 */
#include "platform/runtime/std_out.h"

#include "platform/runtime/exception.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Points standard output at `fd` for the life of the object, then restores it.
class StdoutRedirect {
public:
  // dup keeps a copy of the current output before dup2 replaces it, and descriptor 1 holds its own
  // reference to fd, so the caller may close fd.
  explicit StdoutRedirect(int fd) : FSaved(dup(STDOUT_FILENO)) { dup2(fd, STDOUT_FILENO); }
  ~StdoutRedirect() {
    // Restores the saved output, then drops the extra copy so no descriptor leaks.
    dup2(FSaved, STDOUT_FILENO);
    close(FSaved);
  }

private:
  int FSaved;
};

}  // namespace

TEST(WriteLn, WritesEachLineWithItsLineFeed) {
  // mkstemp overwrites the XXXXXX in place, so path then names the file it created.
  char path[] = "/tmp/qb-stdout-XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  {
    StdoutRedirect redirect(fd);
    WriteLn(" -x-x-x-x update layout -x-x-x-x");
    WriteLn("");
    WriteLn("insect x=3 y=716");
  }
  close(fd);
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  unlink(path);
  EXPECT_EQ(text.str(), " -x-x-x-x update layout -x-x-x-x\n\ninsect x=3 y=716\n");
}

TEST(WriteLn, RaisesWhenTheDeviceIsFull) {
  const int fd = open("/dev/full", O_WRONLY);
  ASSERT_GE(fd, 0);
  StdoutRedirect redirect(fd);
  // Descriptor 1 still refers to /dev/full after fd is closed.
  close(fd);
  // The write to /dev/full fails with ENOSPC, which WriteLn turns into an exception.
  EXPECT_THROW(WriteLn("form resize"), EInOutError);
}

TEST(WriteLn, RaisesWhenStandardOutputIsClosed) {
  const int saved = dup(STDOUT_FILENO);
  // With descriptor 1 closed the write fails with EBADF, whose strerror text is "Bad file
  // descriptor".
  close(STDOUT_FILENO);
  bool raised = false;
  try {
    WriteLn("form resize");
  } catch (const EInOutError& e) {
    raised = true;
    EXPECT_NE(e.Message().find("Bad file descriptor"), std::string::npos) << e.Message();
  }
  // Output is restored before the expectations, so failure messages can still be printed.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_TRUE(raised);
}

TEST(OccupyClosedStandardDescriptors, FillsEachClosedOneWithADescriptorThatFailsEveryWrite) {
  TTempDir dir;
  int saved[3];
  // The copies are taken at 10 or above so they never sit on 0 to 2 themselves, and close-on-exec
  // keeps them out of child processes.
  for (int fd = 0; fd < 3; ++fd) saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  for (int fd = 0; fd < 3; ++fd) close(fd);
  OccupyClosedStandardDescriptors();
  bool isOpen[3];
  int writeErrors[3];
  for (int fd = 0; fd < 3; ++fd) {
    isOpen[fd] = fcntl(fd, F_GETFD) != -1;
    // errno is read at once, before later calls can change it.
    writeErrors[fd] = write(fd, "x", 1) < 0 ? errno : 0;
  }
  // A file opened now never takes one of them.
  const int file = open(dir.File("opened").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  std::string lineError;
  try {
    WriteLn("form resize");
  } catch (const EInOutError& e) {
    lineError = e.Message();
  }
  for (int fd = 0; fd < 3; ++fd) {
    dup2(saved[fd], fd);
    close(saved[fd]);
  }
  close(file);

  for (int fd = 0; fd < 3; ++fd) {
    EXPECT_TRUE(isOpen[fd]) << fd;
    EXPECT_EQ(writeErrors[fd], EBADF) << fd;
  }
  // A number above 2 shows that all three low slots were already taken when the file was opened.
  EXPECT_GT(file, 2);
  EXPECT_EQ(lineError, "Could not write to standard output: Bad file descriptor");
}

TEST(OccupyClosedStandardDescriptors, LeavesOpenOnesAlone) {
  TTempDir dir;
  const std::string path = dir.File("stdout");
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0);
  {
    StdoutRedirect redirect(fd);
    // Descriptor 1 is open here, so the call must keep it, and "kept\n" must reach the file.
    OccupyClosedStandardDescriptors();
    WriteLn("kept");
  }
  close(fd);
  EXPECT_EQ(ReadFileBytes(path), "kept\n");
}
