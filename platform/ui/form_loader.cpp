/*
 * Turns a parsed form description into live components. A table maps class names to factories; it
 * starts with four built-in classes and RegisterComponentClass can extend it. LoadStoredForm
 * checks the description's class and works out the design resolution. It then reads the form's
 * properties and, for each child, creates it, parents it, reads its properties and binds it to a
 * published field. Finally Loaded runs on the children and then the form, and the focus chain is
 * rebuilt. Each error throws Exception naming the description line.
 */
#include "platform/ui/form_loader.h"

#include "platform/runtime/exception.h"
#include "platform/ui/button.h"
#include "platform/ui/combo_box.h"
#include "platform/ui/form.h"
#include "platform/ui/image.h"
#include "platform/ui/memo.h"
#include "platform/ui/name_text.h"
#include "platform/ui/property_reader.h"

#include <utility>
#include <vector>

namespace {

struct TComponentClass {
  std::string Name;
  TComponentFactory Factory;
};

std::vector<TComponentClass>& ComponentClasses() {
  // A function-local static is built on first use, so a registration made from another static
  // initialiser still finds the table.
  static std::vector<TComponentClass> classes = {
      {"TButton", [](TComponent* owner) -> TComponent* { return new TButton(owner); }},
      {"TComboBox", [](TComponent* owner) -> TComponent* { return new TComboBox(owner); }},
      {"TMemo", [](TComponent* owner) -> TComponent* { return new TMemo(owner); }},
      {"TImage", [](TComponent* owner) -> TComponent* { return new TImage(owner); }},
  };
  return classes;
}

const TComponentFactory* FindComponentClass(std::string_view name) {
  for (const TComponentClass& componentClass : ComponentClasses()) {
    // The match ignores letter case. Names stay unique because RegisterComponentClass replaces an
    // existing entry.
    if (SameText(componentClass.Name, name)) return &componentClass.Factory;
  }
  return nullptr;
}

[[noreturn]] void Fail(int line, const std::string& problem) {
  throw Exception("Form description, line " + std::to_string(line) + ": " + problem);
}

int DesignPixelsPerInch(const TStoredObject& description) {
  for (const TStoredProperty& property : description.Properties) {
    if (SameText(property.Name, "DesignTimePPI")) {
      // A value that is not an integer, or is 0 or negative, is rejected with the line of the
      // property.
      if (property.Value.Kind != TStoredValue::TKind::Integer || property.Value.Integer <= 0) {
        Fail(property.Line, "DesignTimePPI must be a positive number");
      }
      return static_cast<int>(property.Value.Integer);
    }
  }
  // A description that does not state DesignTimePPI is taken as designed at 96.
  return 96;
}

void ReadProperties(TComponent& component, const TStoredObject& object, TForm& form, const TFormClassInfo& classInfo,
                    int screenPixelsPerInch, int designPixelsPerInch) {
  for (const TStoredProperty& property : object.Properties) {
    // The form's DesignTimePPI was already read by DesignPixelsPerInch, so it is not passed to
    // ReadProperty; on a child it goes through like any other property.
    if (&component == &form && SameText(property.Name, "DesignTimePPI")) continue;
    TPropertyReader reader(property, form, classInfo, screenPixelsPerInch, designPixelsPerInch);
    if (!component.ReadProperty(reader)) {
      Fail(property.Line, object.ClassName + " has no property " + property.Name);
    }
  }
}

}  // namespace

void RegisterComponentClass(std::string className, TComponentFactory factory) {
  for (TComponentClass& componentClass : ComponentClasses()) {
    if (SameText(componentClass.Name, className)) {
      // Re-registering a name, in any letter case such as "tbutton", replaces the factory in
      // place.
      componentClass.Factory = std::move(factory);
      return;
    }
  }
  ComponentClasses().push_back({std::move(className), std::move(factory)});
}

void LoadStoredForm(TForm& form, const TFormClassInfo& classInfo, const TStoredObject& description,
                    int screenPixelsPerInch) {
  if (!SameText(description.ClassName, classInfo.ClassName)) {
    Fail(description.Line, "a description of " + description.ClassName + ", not of " + classInfo.ClassName);
  }
  const int designPixelsPerInch = DesignPixelsPerInch(description);
  // With 0 the screen resolution equals the design one, a ratio of 1 and no scaling; screen 120
  // over design 96 scales by 1.25.
  if (screenPixelsPerInch <= 0) screenPixelsPerInch = designPixelsPerInch;

  form.SetName(description.Name);
  ReadProperties(form, description, form, classInfo, screenPixelsPerInch, designPixelsPerInch);

  std::vector<TComponent*> loaded;
  for (const TStoredObject& child : description.Children) {
    // Only one level of nesting is allowed: a child's own children are an error at the first one's
    // line.
    if (!child.Children.empty()) Fail(child.Children.front().Line, child.ClassName + " cannot hold components");
    const TComponentFactory* factory = FindComponentClass(child.ClassName);
    if (factory == nullptr) Fail(child.Line, "unknown class " + child.ClassName);
    TComponent* component = (*factory)(&form);
    component->SetName(child.Name);
    // The control is put on the form before its properties are read, so its bounds and tab order
    // apply to a placed control.
    if (auto* control = dynamic_cast<TControl*>(component)) control->SetParent(&form);
    ReadProperties(*component, child, form, classInfo, screenPixelsPerInch, designPixelsPerInch);
    // A child whose name matches no field is still owned by the form; it is just not stored in a
    // field.
    if (const TPublishedField* field = classInfo.FindField(child.Name)) {
      if (!field->Assign(form, *component)) {
        Fail(child.Line, "the field " + field->Name() + " of " + classInfo.ClassName + " cannot hold a " +
                             child.ClassName);
      }
    }
    loaded.push_back(component);
  }
  // Loaded runs only after every child exists, children first and then the form.
  for (TComponent* component : loaded) component->Loaded();
  form.Loaded();
  // Rebuilt last, because the tab orders were set while the properties were being read.
  form.UpdateFocusChain();
}
