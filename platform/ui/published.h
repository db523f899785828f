#pragma once

#include <any>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TComponent;
class TForm;

// One component field of a form class that a stored description fills by name.
class TPublishedField {
public:
  // `field` is a pointer to a member of TOwner (a class derived from TForm) that holds
  // a TComponentClass*.
  template <class TOwner, class TComponentClass>
  TPublishedField(std::string name, TComponentClass* TOwner::*field)
      : FName(std::move(name)),
        FAssign([field](TForm& form, TComponent& component) {
          auto* typed = dynamic_cast<TComponentClass*>(&component);
          if (typed == nullptr) return false;
          static_cast<TOwner&>(form).*field = typed;
          return true;
        }) {}

  const std::string& Name() const { return FName; }
  // Stores `component` in the field of `form`; answers false, storing nothing, when
  // the component is not of the field's class.
  bool Assign(TForm& form, TComponent& component) const { return FAssign(form, component); }

private:
  std::string FName;
  std::function<bool(TForm&, TComponent&)> FAssign;
};

// One method of a form class reachable by name: a handler that a stored description
// binds to an event, or an operation that others look up.
class TPublishedMethod {
public:
  // `method` is a member function of TOwner (a class derived from TForm).
  template <class TOwner, class... TArgs>
  TPublishedMethod(std::string name, void (TOwner::*method)(TArgs...))
      : FName(std::move(name)),
        FBind([method](TForm& form) -> std::any {
          TOwner* self = &static_cast<TOwner&>(form);
          return std::function<void(TArgs...)>(
              [self, method](TArgs... args) { (self->*method)(std::forward<TArgs>(args)...); });
        }) {}

  const std::string& Name() const { return FName; }
  // The method bound to `form`, as a std::function<void(TArgs...)> inside the any;
  // an event takes it when its own function type is exactly that one.
  std::any Bind(TForm& form) const { return FBind(form); }

private:
  std::string FName;
  std::function<std::any(TForm&)> FBind;
};

// What a stored description needs to know of a form class: its name (whose upper-case
// form names its stored description), its component fields and its methods reachable
// by name, each list in declaration order.
struct TFormClassInfo {
  std::string ClassName;
  std::vector<TPublishedField> Fields;
  std::vector<TPublishedMethod> Methods;

  // The name of the class's stored description, e.g. "TFORM1" for "TForm1".
  std::string ResourceName() const;
  // The field or method of that name in any letter case, or null.
  const TPublishedField* FindField(std::string_view name) const;
  const TPublishedMethod* FindMethod(std::string_view name) const;
};
