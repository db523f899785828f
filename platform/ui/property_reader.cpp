/*
 * Reads one stored property's value as the type a component asks for. Each accessor checks the
 * stored kind first and raises through Fail, which prefixes the property's line and name.
 * ScaledInteger builds on Integer. Handler builds on BindMethod, which looks the identifier up in
 * the form class and binds it to the form.
 */
#include "platform/ui/property_reader.h"

#include "platform/runtime/exception.h"
#include "platform/ui/name_text.h"

#include <cmath>

TPropertyReader::TPropertyReader(const TStoredProperty& property, TForm& form,
                                 const TFormClassInfo& classInfo, int screenPixelsPerInch,
                                 int designPixelsPerInch)
    : FProperty(property),
      FForm(form),
      FClassInfo(classInfo),
      FScreenPixelsPerInch(screenPixelsPerInch),
      FDesignPixelsPerInch(designPixelsPerInch) {}

bool TPropertyReader::Is(std::string_view name) const { return SameText(FProperty.Name, name); }

void TPropertyReader::Fail(const std::string& problem) const {
  throw Exception("Form description, line " + std::to_string(FProperty.Line) + ", property " +
                  FProperty.Name + ": " + problem);
}

int32_t TPropertyReader::Integer() const {
  if (FProperty.Value.Kind != TStoredValue::TKind::Integer) Fail("a number expected");
  // The parser limits values to the int32 range, so this narrowing keeps the number.
  return static_cast<int32_t>(FProperty.Value.Integer);
}

int32_t TPropertyReader::ScaledInteger() const {
  int32_t value = Integer();
  // Equal densities, or a design density of 0 or less (which would divide by zero), leave the
  // value as stored.
  if (FScreenPixelsPerInch == FDesignPixelsPerInch || FDesignPixelsPerInch <= 0) return value;
  // For instance, 100 pixels designed at 96 per inch on a 144 per inch screen gives round(150.0) =
  // 150.
  double scaled = std::round(static_cast<double>(value) * FScreenPixelsPerInch / FDesignPixelsPerInch);
  // Written as a negated less-than so that a NaN result fails too, not only one beyond the int32
  // range.
  if (!(std::fabs(scaled) < 2147483647.0)) Fail("a smaller number expected");
  return static_cast<int32_t>(scaled);
}

std::string TPropertyReader::String() const {
  if (FProperty.Value.Kind != TStoredValue::TKind::String) Fail("a string expected");
  return FProperty.Value.Text;
}

bool TPropertyReader::Boolean() const {
  if (FProperty.Value.Kind == TStoredValue::TKind::Identifier) {
    if (SameText(FProperty.Value.Text, "True")) return true;
    if (SameText(FProperty.Value.Text, "False")) return false;
  }
  Fail("True or False expected");
}

std::string TPropertyReader::Identifier() const {
  if (FProperty.Value.Kind != TStoredValue::TKind::Identifier) Fail("a name expected");
  return FProperty.Value.Text;
}

std::vector<std::string> TPropertyReader::Strings() const {
  if (FProperty.Value.Kind != TStoredValue::TKind::List) Fail("a list of strings expected");
  std::vector<std::string> strings;
  for (const TStoredValue& item : FProperty.Value.Items) {
    if (item.Kind != TStoredValue::TKind::String) Fail("a list of strings expected");
    strings.push_back(item.Text);
  }
  return strings;
}

std::any TPropertyReader::BindMethod() const {
  std::string name = Identifier();
  const TPublishedMethod* method = FClassInfo.FindMethod(name);
  if (method == nullptr) Fail("the form class " + FClassInfo.ClassName + " has no method " + name);
  return method->Bind(FForm);
}
