/*
 * Looks up a form class's fields and methods by case-insensitive name in a linear scan where the
 * first match wins, and derives its resource name by upper-casing.
 */
#include "platform/ui/published.h"

#include "platform/ui/name_text.h"

std::string TFormClassInfo::ResourceName() const { return UpperCase(ClassName); }

const TPublishedField* TFormClassInfo::FindField(std::string_view name) const {
  for (const TPublishedField& field : Fields) {
    if (SameText(field.Name(), name)) return &field;
  }
  return nullptr;
}

const TPublishedMethod* TFormClassInfo::FindMethod(std::string_view name) const {
  for (const TPublishedMethod& method : Methods) {
    if (SameText(method.Name(), name)) return &method;
  }
  return nullptr;
}
