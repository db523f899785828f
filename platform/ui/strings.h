#pragma once

#include <functional>
#include <string>
#include <vector>

// A list of text lines, such as the items of a list or the lines of a text pane.
// Its control follows every change through the change handler.
class TStrings {
public:
  enum class TChange { Added, Reset };

  int Count() const { return static_cast<int>(FLines.size()); }
  // The line at `index`; raises Exception unless 0 <= index < Count().
  const std::string& operator[](int index) const;
  const std::string& Strings(int index) const { return (*this)[index]; }

  // Appends one line and answers its index.
  int Add(std::string line);
  void Clear();
  void Assign(std::vector<std::string> lines);
  // All lines, each followed by a line feed.
  std::string Text() const;

  // `onChange` hears of each change: Added with the new line's index, or Reset
  // (index -1) when the list was replaced or cleared.
  void SetOnChange(std::function<void(TChange change, int index)> onChange) { FOnChange = std::move(onChange); }

private:
  void Notify(TChange change, int index) {
    if (FOnChange) FOnChange(change, index);
  }

  std::vector<std::string> FLines;
  std::function<void(TChange, int)> FOnChange;
};
