/*
 * Parses a stored form description into a TStoredObject tree by recursive descent. The parser
 * holds a position and a line count that each step advances, and SkipBlanks counts line feeds so
 * that Fail can name the current line. ParseObject reads the header, then properties and child
 * objects until "end". ParseValue reads one value and recurses for list items, with one depth
 * counter bounding both kinds of nesting.
 */
#include "platform/ui/stored_form.h"

#include "platform/runtime/exception.h"
#include "platform/ui/name_text.h"

#include <limits>

namespace {

bool IsIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c) {
  return IsIdentifierStart(c) || (c >= '0' && c <= '9');
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Nesting deeper than this is refused, so a hostile text cannot exhaust the stack.
constexpr int kMaxDepth = 64;

class TStoredFormParser {
public:
  explicit TStoredFormParser(std::string_view text) : FText(text) {}

  TStoredObject ParseDocument() {
    SkipBlanks();
    TStoredObject root = ParseObject(0);
    SkipBlanks();
    if (FPos < FText.size()) Fail("end of text after the last \"end\"");
    return root;
  }

private:
  [[noreturn]] void Fail(const std::string& expected) const {
    throw Exception("Form description, line " + std::to_string(FLine) + ": " + expected +
                    " expected");
  }

  void SkipBlanks() {
    while (FPos < FText.size()) {
      char c = FText[FPos];
      if (c == '\n') {
        ++FLine;
        ++FPos;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++FPos;
      } else {
        break;
      }
    }
  }

  bool AtChar(char c) {
    SkipBlanks();
    return FPos < FText.size() && FText[FPos] == c;
  }

  void ExpectChar(char c) {
    if (!AtChar(c)) Fail(std::string("\"") + c + "\"");
    ++FPos;
  }

  // A dot counts only when an identifier start follows it, so "Lines.Strings" is one name while a
  // trailing dot is left unread.
  std::string ReadIdentifier(bool allowDots) {
    SkipBlanks();
    if (FPos >= FText.size() || !IsIdentifierStart(FText[FPos])) Fail("a name");
    size_t start = FPos;
    while (FPos < FText.size() &&
           (IsIdentifierChar(FText[FPos]) ||
            (allowDots && FText[FPos] == '.' && FPos + 1 < FText.size() &&
             IsIdentifierStart(FText[FPos + 1])))) {
      ++FPos;
    }
    return std::string(FText.substr(start, FPos - start));
  }

  bool AtWord(std::string_view word) {
    SkipBlanks();
    // Words here are keywords only as whole identifiers: "ending" is not "end", since the
    // character after the word must not continue an identifier.
    if (FText.size() - FPos < word.size()) return false;
    if (!SameText(FText.substr(FPos, word.size()), word)) return false;
    size_t after = FPos + word.size();
    return after == FText.size() || !IsIdentifierChar(FText[after]);
  }

  TStoredObject ParseObject(int depth) {
    if (depth > kMaxDepth) Fail("a shallower nesting of objects");
    if (!AtWord("object")) Fail("\"object\"");
    TStoredObject object;
    // Taken after AtWord skipped the blanks, so it is the line of the "object" keyword itself.
    object.Line = FLine;
    FPos += 6;
    object.Name = ReadIdentifier(false);
    ExpectChar(':');
    object.ClassName = ReadIdentifier(false);
    for (;;) {
      if (AtWord("end")) {
        FPos += 3;
        return object;
      }
      if (AtWord("object")) {
        object.Children.push_back(ParseObject(depth + 1));
        continue;
      }
      // At the end of the text the missing "end" is named, rather than the name a property would
      // start with.
      if (FPos >= FText.size()) Fail("\"end\"");
      TStoredProperty property;
      property.Line = FLine;
      property.Name = ReadIdentifier(true);
      ExpectChar('=');
      // A property's list starts at the object's depth, so lists and objects share the kMaxDepth
      // bound.
      property.Value = ParseValue(depth);
      object.Properties.push_back(std::move(property));
    }
  }

  TStoredValue ParseValue(int depth) {
    if (depth > kMaxDepth) Fail("a shallower nesting of lists");
    SkipBlanks();
    if (FPos >= FText.size()) Fail("a value");
    char c = FText[FPos];
    TStoredValue value;
    // An identifier that is the keyword end or object is not taken as a value, so a property
    // missing its value fails at that keyword instead of absorbing it.
    if (c == '(') {
      ++FPos;
      value.Kind = TStoredValue::TKind::List;
      while (!AtChar(')')) {
        if (FPos >= FText.size()) Fail("\")\"");
        value.Items.push_back(ParseValue(depth + 1));
      }
      ++FPos;
    } else if (c == '\'' || c == '#') {
      value.Kind = TStoredValue::TKind::String;
      value.Text = ParseString();
    } else if (c == '-' || IsDigit(c)) {
      value.Kind = TStoredValue::TKind::Integer;
      value.Integer = ParseInteger();
    } else if (IsIdentifierStart(c) && !AtWord("end") && !AtWord("object")) {
      value.Kind = TStoredValue::TKind::Identifier;
      value.Text = ReadIdentifier(true);
    } else {
      Fail("a value");
    }
    return value;
  }

  int64_t ParseInteger() {
    bool negative = FText[FPos] == '-';
    if (negative) ++FPos;
    if (FPos >= FText.size() || !IsDigit(FText[FPos])) Fail("a digit");
    int64_t value = 0;
    while (FPos < FText.size() && IsDigit(FText[FPos])) {
      int digit = FText[FPos] - '0';
      // Stops before value * 10 + digit could exceed the int32 maximum, so a value reaches at most
      // 2147483647 and at least its negation.
      if (value > (std::numeric_limits<int32_t>::max() - digit) / 10) Fail("a smaller number");
      value = value * 10 + digit;
      ++FPos;
    }
    return negative ? -value : value;
  }

  // One or more pieces: 'quoted text' and #code, written side by side or joined by "+".
  std::string ParseString() {
    std::string text;
    for (;;) {
      ParsePiece(text);
      // Pieces written side by side must touch: this test does not skip blanks, so a blank between
      // two pieces requires a "+".
      if (FPos < FText.size() && (FText[FPos] == '\'' || FText[FPos] == '#')) continue;
      if (!AtChar('+')) return text;
      ++FPos;
      // After a "+" the next piece may follow blanks and line breaks.
      SkipBlanks();
    }
  }

  void ParsePiece(std::string& text) {
    if (FPos < FText.size() && FText[FPos] == '\'') {
      ++FPos;
      for (;;) {
        if (FPos >= FText.size() || FText[FPos] == '\n') Fail("a closing quote");
        if (FText[FPos] == '\'') {
          // Two quotes inside quoted text stand for one, so 'It''s' is read as It's.
          if (FPos + 1 < FText.size() && FText[FPos + 1] == '\'') {
            text += '\'';
            FPos += 2;
            continue;
          }
          ++FPos;
          return;
        }
        text += FText[FPos++];
      }
    }
    if (FPos < FText.size() && FText[FPos] == '#') {
      ++FPos;
      if (FPos >= FText.size() || !IsDigit(FText[FPos])) Fail("a character code");
      int code = 0;
      while (FPos < FText.size() && IsDigit(FText[FPos])) {
        code = code * 10 + (FText[FPos++] - '0');
        // Checked after each digit, so a long run of digits fails before the code can overflow
        // int.
        if (code > 255) Fail("a character code below 256");
      }
      text += static_cast<char>(code);
      return;
    }
    Fail("a string");
  }

  std::string_view FText;
  size_t FPos = 0;
  int FLine = 1;
};

}  // namespace

TStoredObject ParseStoredForm(std::string_view text) {
  return TStoredFormParser(text).ParseDocument();
}
