// A strip too large for the memory left: under a limit on its address space, the
// window reports it as it reports any other display failure, with a message that
// names what could not be allocated, and keeps what it showed. The limit applies to
// a child process that runs this same test in its child role, so that it reaches
// neither the test runner nor other tests.

#include "tests/support/temp_dir.h"
#include "tests/support/test_files.h"
#include "tests/viewer/form1_fixture.h"
#include "tests/viewer/png_fixture.h"

#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// In the child role: the address space allowed beyond what is in use, in MiB, and
// the error the strip must fail with.
constexpr char kHeadroomVariable[] = "QB_TEST_ADDRESS_SPACE_HEADROOM_MIB";
constexpr char kErrorVariable[] = "QB_TEST_EXPECTED_ERROR";

const std::string kPng = TestData("images/pngsuite/basn2c08.png");

// The address space the process has mapped, in bytes.
uint64_t AddressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  uint64_t pages = 0;
  statm >> pages;
  return pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// Lowers the soft limit on the address space to what is in use plus `headroom`
// bytes while it lives.
class TAddressSpaceLimit {
public:
  explicit TAddressSpaceLimit(uint64_t headroom) {
    getrlimit(RLIMIT_AS, &FSaved);
    rlimit lowered = FSaved;
    lowered.rlim_cur = AddressSpaceInUse() + headroom;
    EXPECT_EQ(setrlimit(RLIMIT_AS, &lowered), 0) << std::strerror(errno);
  }
  ~TAddressSpaceLimit() { setrlimit(RLIMIT_AS, &FSaved); }
  TAddressSpaceLimit(const TAddressSpaceLimit&) = delete;
  TAddressSpaceLimit& operator=(const TAddressSpaceLimit&) = delete;

private:
  rlimit FSaved{};
};

// A 16384 x 8192 strip of 1-bit grey with a line every 64 rows: a small file that
// decodes into 512 MiB and converts into a bitmap of 384 MiB.
std::string HugeStrip() {
  return EncodePng(16384, 8192, 1, PNG_COLOR_TYPE_GRAY, [](int y, uint8_t* row) {
    if (y % 64 == 0) std::memset(row, 0xFF, 16384 / 8);
  });
}

// The pixels of the picture that the image area shows.
std::string PictureBytes(TForm1& window) {
  const TBitmap& picture = window.Image1->Picture().Bitmap();
  std::string bytes = std::to_string(picture.Width()) + "x" + std::to_string(picture.Height()) + ":";
  for (int32_t y = 0; y < picture.Height(); ++y)
    bytes.append(reinterpret_cast<const char*>(picture.ScanLine(y)), picture.RowStride());
  return bytes;
}

// Runs this test's binary on the current test in the child role, with `environment`
// added; answers its exit status (-1: killed) and its output.
int RunChildRole(const std::vector<std::string>& environment, std::string& output) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  TTempDir folder("qb-memory");
  const std::string outputFile = folder.File("output.txt");

  // Everything the child needs is made before fork: after it, only exec.
  std::vector<std::string> variables = environment;
  for (char** variable = environ; *variable != nullptr; ++variable) variables.emplace_back(*variable);
  std::vector<char*> envp;
  for (std::string& variable : variables) envp.push_back(variable.data());
  envp.push_back(nullptr);
  std::string self = "/proc/self/exe";
  std::vector<char*> argv = {self.data(), const_cast<char*>(filter.c_str()), nullptr};
  const int outFd = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (outFd < 0) return -1;

  const pid_t child = fork();
  if (child == 0) {
    dup2(outFd, STDOUT_FILENO);
    dup2(outFd, STDERR_FILENO);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  close(outFd);
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  output = ReadFileBytes(outputFile);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using OutOfMemoryTest = TForm1Test;

TEST_F(OutOfMemoryTest, AStripTooLargeForTheMemoryLeftFailsLikeAnyDisplayFailure) {
  if (const char* headroom = std::getenv(kHeadroomVariable)) {
    const uint64_t headroomBytes = std::strtoull(headroom, nullptr, 10) << 20;
    const char* expected = std::getenv(kErrorVariable);
    ASSERT_NE(expected, nullptr);
    const std::string error = expected;
    const std::string huge = HugeStrip();
    ServeStrip("garfield", "2024/06/18", "small", kPng, "image/png");
    ServeStrip("garfield", "2024/06/19", "huge.png", huge, "image/png", "/garfield/1978/06/19", "/garfield/2024/06/18",
               "/garfield/2024/06/20", "/garfield/2024/06/20");
    TForm1TestAccess::SetGoComics(Window(), std::make_unique<TGoComics>("garfield"));

    CurrentDate() = EncodeDate(2024, 6, 18);
    Window().ShowComicForDate("garfield", EncodeDate(2024, 6, 18));
    ASSERT_EQ(NewLogLines().back(), "Comic displayed successfully for 18-6-24");
    const std::string shown = PictureBytes(Window());
    NewRequests();

    {
      const TAddressSpaceLimit limit(headroomBytes);
      CurrentDate() = EncodeDate(2024, 6, 20);
      Window().ShowComicForDate("garfield", EncodeDate(2024, 6, 20));
    }
    EXPECT_EQ(NewLogLines(), (std::vector<std::string>{"Fetching comic for garfield on 20-6-24...",
                                                        "Error fetching comic for 20-6-24: Unexpected response status code: 404",
                                                        "Retrying with previous day's comic...",
                                                        "Content Type:  image/png", "Error: " + error}));
    EXPECT_EQ(NewRequests(), (std::vector<std::string>{"/garfield/2024/06/20", "/garfield/2024/06/19", "/huge.png"}));
    EXPECT_EQ(TForm1TestAccess::Links(Window()),
              (std::vector<std::string>{"https://www.gocomics.comgarfield/2024/06/18",
                                        "https://www.gocomics.comgarfield/2024/06/20",
                                        "https://www.gocomics.comgarfield/1978/06/19",
                                        "https://www.gocomics.comgarfield/2024/06/20"}));
    EXPECT_EQ(CurrentDate(), EncodeDate(2024, 6, 19));
    EXPECT_EQ(TForm1TestAccess::ImageStream(Window())->Bytes(), huge);
    EXPECT_TRUE(Window().SaveComicButton->Enabled());
    // The previous strip stays stored and shown.
    EXPECT_TRUE(TForm1TestAccess::HasBitmap(Window()));
    EXPECT_EQ(PictureBytes(Window()), shown);

    // Under the same limit, a strip that fits is shown as it was with no limit.
    {
      const TAddressSpaceLimit limit(headroomBytes);
      CurrentDate() = EncodeDate(2024, 6, 18);
      Window().ShowComicForDate("garfield", EncodeDate(2024, 6, 18));
    }
    EXPECT_EQ(NewLogLines().back(), "Comic displayed successfully for 18-6-24");
    EXPECT_EQ(PictureBytes(Window()), shown);
    EXPECT_EQ(NewErrors(), std::vector<std::string>{});
    return;
  }

#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space: a limit on it means nothing";
#endif
  const struct {
    int HeadroomMiB;
    const char* Error;
  } kCases[] = {
      {256, "Out of memory for an image of 16384 x 8192 pixels"},
      {768, "Out of memory for a bitmap of 16384 x 8192 pixels"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Error);
    std::string output;
    const int status = RunChildRole({std::string(kHeadroomVariable) + "=" + std::to_string(c.HeadroomMiB),
                                     std::string(kErrorVariable) + "=" + c.Error},
                                    output);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
  }
}

}  // namespace
