#pragma once

#include <string>

// A fresh private folder under $TMPDIR (or /tmp), removed with everything in it by
// the destructor. Throws std::runtime_error when it cannot be made.
class TTempDir {
public:
  explicit TTempDir(const std::string& prefix = "qb-test");
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::string& Path() const { return FPath; }
  // Path() + "/" + `name`.
  std::string File(const std::string& name) const;

private:
  std::string FPath;
};
