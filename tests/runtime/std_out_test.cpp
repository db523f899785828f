#include "platform/runtime/std_out.h"

#include "platform/runtime/exception.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Points standard output at `fd` for the life of the object, then restores it.
class StdoutRedirect {
public:
  explicit StdoutRedirect(int fd) : FSaved(dup(STDOUT_FILENO)) { dup2(fd, STDOUT_FILENO); }
  ~StdoutRedirect() {
    dup2(FSaved, STDOUT_FILENO);
    close(FSaved);
  }

private:
  int FSaved;
};

}  // namespace

TEST(WriteLn, WritesEachLineWithItsLineFeed) {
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
  close(fd);
  EXPECT_THROW(WriteLn("form resize"), EInOutError);
}

TEST(WriteLn, RaisesWhenStandardOutputIsClosed) {
  const int saved = dup(STDOUT_FILENO);
  close(STDOUT_FILENO);
  bool raised = false;
  try {
    WriteLn("form resize");
  } catch (const EInOutError& e) {
    raised = true;
    EXPECT_NE(e.Message().find("Bad file descriptor"), std::string::npos) << e.Message();
  }
  dup2(saved, STDOUT_FILENO);
  close(saved);
  EXPECT_TRUE(raised);
}
