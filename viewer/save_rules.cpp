/*
 * Implements the save naming rules as plain string work on views, each result built in a fresh
 * string.
 */
#include "viewer/save_rules.h"

namespace SaveRules {

std::string ContentTypeToExtension(std::string_view contentType) {
  if (contentType.find("image/gif") != std::string_view::npos) return ".gif";
  if (contentType.find("image/jpeg") != std::string_view::npos) return ".jpg";
  if (contentType.find("image/png") != std::string_view::npos) return ".png";
  return "";
}

std::string ReplaceExtension(std::string_view fileName, std::string_view extension) {
  std::string_view stem = fileName;
  const size_t last = fileName.find_last_of("./\\");
  // A dot counts only when it is the last of the dots and separators and does not open the name,
  // so .hidden and dir/.rc keep their whole text.
  if (last != std::string_view::npos && fileName[last] == '.' && last > 0 && fileName[last - 1] != '/' &&
      fileName[last - 1] != '\\') {
    stem = fileName.substr(0, last);
  }
  std::string name(stem);
  name.append(extension);
  return name;
}

std::string JoinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  // An empty folder also gets the slash, so JoinPath("", "a.gif") gives /a.gif.
  if (path.empty() || (path.back() != '/' && path.back() != '\\')) path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace SaveRules
