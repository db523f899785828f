/*
 * Holds the lines in a vector and reports each change to the optional handler only after the
 * vector has changed, so the handler sees the new contents.
 */
#include "platform/ui/strings.h"

#include "platform/runtime/exception.h"

const std::string& TStrings::operator[](int index) const {
  // An index equal to Count() is refused as well.
  if (index < 0 || index >= Count()) {
    throw Exception("List index (" + std::to_string(index) + ") out of bounds");
  }
  return FLines[static_cast<size_t>(index)];
}

int TStrings::Add(std::string line) {
  FLines.push_back(std::move(line));
  Notify(TChange::Added, Count() - 1);
  return Count() - 1;
}

void TStrings::Clear() {
  FLines.clear();
  Notify(TChange::Reset, -1);
}

void TStrings::Assign(std::vector<std::string> lines) {
  FLines = std::move(lines);
  Notify(TChange::Reset, -1);
}

std::string TStrings::Text() const {
  std::string text;
  for (const std::string& line : FLines) {
    text += line;
    text += '\n';
  }
  return text;
}
