#pragma once

#include <string>
#include <string_view>
#include <vector>

class TPropertyReader;

// The root of the component classes; event handlers receive their sender as one.
class TObject {
public:
  virtual ~TObject() = default;
};

// A named object with an owner. An owner frees the components it owns, last created
// first, when it is freed; a component freed before its owner leaves the owner's
// list, so it may equally be freed by whoever holds it (for example a unique_ptr).
class TComponent : public TObject {
public:
  // `owner` (may be null) takes ownership of the new component.
  explicit TComponent(TComponent* owner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  const std::string& Name() const { return FName; }
  void SetName(std::string name) { FName = std::move(name); }
  TComponent* Owner() const { return FOwner; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  // The `index`th owned component in creation order (0 <= index < ComponentCount()).
  TComponent* Components(int index) const { return FComponents.at(static_cast<size_t>(index)); }
  // The owned component of that name in any letter case, or null.
  TComponent* FindComponent(std::string_view name) const;

  // Applies one property of a stored form description to this component. Answers
  // false when the class has no property of that name; raises Exception when the
  // value does not suit the property.
  virtual bool ReadProperty(const TPropertyReader& reader);

  // Runs once the stored description of the whole form has been read.
  virtual void Loaded() {}

protected:
  // Frees every owned component now, last created first. A class whose components
  // refer back to it calls this at the start of its destructor.
  void DestroyComponents();

private:
  void InsertComponent(TComponent* component) { FComponents.push_back(component); }
  void RemoveComponent(TComponent* component);

  std::string FName;
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
};
