#pragma once

#include "platform/ui/published.h"
#include "platform/ui/stored_form.h"

#include <any>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TForm;

// Hands one property of a stored description to the component that reads it, with
// the value read as the type the property wants. Every accessor raises Exception
// naming the property and its line when the stored value is of another kind.
class TPropertyReader {
public:
  // `form` and `classInfo` resolve handler names; lengths are scaled by
  // screenPixelsPerInch / designPixelsPerInch. All must outlive the reader.
  TPropertyReader(const TStoredProperty& property, TForm& form, const TFormClassInfo& classInfo,
                  int screenPixelsPerInch, int designPixelsPerInch);

  const std::string& Name() const { return FProperty.Name; }
  // Whether the property is the one named, in any letter case.
  bool Is(std::string_view name) const;

  int32_t Integer() const;
  // An integer that is a length or position in pixels, scaled to the screen's
  // pixel density when the application scales forms.
  int32_t ScaledInteger() const;
  std::string String() const;
  bool Boolean() const;
  std::string Identifier() const;
  // A list of strings, as in Lines.Strings = ( 'a' 'b' ).
  std::vector<std::string> Strings() const;

  // The form's method named by the value, bound to the form, as the event type
  // TEvent (a std::function). Raises when there is no such method or its parameters
  // do not fit the event.
  template <class TEvent>
  TEvent Handler() const {
    std::any bound = BindMethod();
    if (auto* handler = std::any_cast<TEvent>(&bound)) return *handler;
    Fail("the handler " + Identifier() + " does not fit this event");
  }

  [[noreturn]] void Fail(const std::string& problem) const;

private:
  std::any BindMethod() const;

  const TStoredProperty& FProperty;
  TForm& FForm;
  const TFormClassInfo& FClassInfo;
  int FScreenPixelsPerInch;
  int FDesignPixelsPerInch;
};

// Reads a stored "Left", "Top", "Width" or "Height" (scaled) into `target`, which has
// SetLeft, SetTop, SetWidth and SetHeight; answers whether the property was one of
// those four.
template <class TTarget>
bool ReadBoundsProperty(TTarget& target, const TPropertyReader& reader) {
  if (reader.Is("Left")) {
    target.SetLeft(reader.ScaledInteger());
  } else if (reader.Is("Top")) {
    target.SetTop(reader.ScaledInteger());
  } else if (reader.Is("Width")) {
    target.SetWidth(reader.ScaledInteger());
  } else if (reader.Is("Height")) {
    target.SetHeight(reader.ScaledInteger());
  } else {
    return false;
  }
  return true;
}
