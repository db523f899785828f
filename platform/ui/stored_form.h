#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A form description as stored in the program: a text of nested objects
//
//   object Form1: TForm1
//     Caption = 'Form1'
//     OnCreate = FormCreate
//     object Memo1: TMemo
//       Lines.Strings = (
//         'Memo1'
//       )
//     end
//   end
//
// Values are integers (an optional "-" and decimal digits), strings in single quotes
// ('' stands for one quote, #nn for the character of code nn, + joins pieces),
// identifiers (True, False, handler and enumeration names) and lists in parentheses.
struct TStoredValue {
  enum class TKind { Integer, String, Identifier, List };

  TKind Kind = TKind::Integer;
  int64_t Integer = 0;
  std::string Text;                 // the string's text or the identifier
  std::vector<TStoredValue> Items;  // the items of a list
};

struct TStoredProperty {
  std::string Name;  // may hold dots, as in "Lines.Strings"
  TStoredValue Value;
  int Line = 0;      // where it stands in the text, for error messages
};

struct TStoredObject {
  std::string Name;
  std::string ClassName;
  std::vector<TStoredProperty> Properties;
  std::vector<TStoredObject> Children;
  int Line = 0;
};

// Reads a whole description holding one top-level object. Raises Exception naming
// the line and what was expected when the text does not follow the form above.
TStoredObject ParseStoredForm(std::string_view text);
