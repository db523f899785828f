#include "viewer/insect_picture.h"

#include "platform/runtime/exception.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

std::optional<std::vector<std::string>>& TestLookupPaths() {
  static std::optional<std::vector<std::string>> paths;
  return paths;
}

// A regular file, following symbolic links; a directory, a broken link or a path
// that cannot be examined does not count.
bool IsExistingFile(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

}  // namespace

std::string FindInsectPicture() {
  const std::vector<std::string> defaults{kSystemInsectPicture, kLocalInsectPicture};
  const std::vector<std::string>& paths = TestLookupPaths() ? *TestLookupPaths() : defaults;
  for (const std::string& path : paths) {
    if (IsExistingFile(path)) return path;
  }
  throw Exception("Insect image not found.");
}

namespace InsectPictureTesting {

void UseLookupPaths(std::vector<std::string> paths) { TestLookupPaths() = std::move(paths); }

void Reset() { TestLookupPaths().reset(); }

}  // namespace InsectPictureTesting
