#pragma once

// How a downloaded strip is named on disk: the extension chosen by the content type,
// the file name with its extension replaced, and the joining of a folder and a name.
// Pure text rules, no file system.

#include <string>
#include <string_view>

namespace SaveRules {

// ".gif", ".jpg" or ".png" when the content type contains "image/gif", "image/jpeg"
// or "image/png" (tested in this order, case-sensitive, anywhere in the text); empty
// otherwise.
std::string ContentTypeToExtension(std::string_view contentType);

// `fileName` with `extension` in place of its own: the part from its last "." on is
// dropped when that "." comes after the last "/" or "\" and is neither the first
// character nor right after a separator; then `extension` is appended. So abc.gif
// gives abc.jpg, abc gives abc.jpg and abc.png?w=1.5 gives abc.png?w=1.jpg.
std::string ReplaceExtension(std::string_view fileName, std::string_view extension);

// `folder`, a "/" unless `folder` already ends in "/" or "\", and `name`.
std::string JoinPath(std::string_view folder, std::string_view name);

// The name of the save folder under the home directory.
inline constexpr std::string_view kSaveFolderName = "quill_box";

}  // namespace SaveRules
