#pragma once

#include <string>
#include <vector>

// Where the progress picture that crawls across the window during a strip
// conversion is read from: the system's pixmaps folder first, then the process's
// working directory.
constexpr char kSystemInsectPicture[] = "/usr/share/pixmaps/quill-box-insect.png";
constexpr char kLocalInsectPicture[] = "quill-box-insect.png";

// The first place of the lookup (kSystemInsectPicture, then kLocalInsectPicture)
// that names an existing file, asked anew on every call; a directory of that name
// does not count. Raises Exception "Insect image not found." when none does.
std::string FindInsectPicture();

// Test-only: replaces the two places of the lookup by `paths`, tried in their order,
// so that a test does not depend on what the machine holds in /usr/share/pixmaps.
// The program never calls these; with nothing set (the default) the lookup is the
// one above. Not thread-safe: the lookup runs on the GUI thread.
namespace InsectPictureTesting {
void UseLookupPaths(std::vector<std::string> paths);
void Reset();
}  // namespace InsectPictureTesting
