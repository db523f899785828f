/*
 * Keeps the ownership tree: each component registers with its owner on construction and
 * unregisters in its destructor, after first freeing the components it owns.
 */
#include "platform/ui/component.h"

#include "platform/ui/name_text.h"
#include "platform/ui/property_reader.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (FOwner != nullptr) FOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner != nullptr) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  // Deleting back() frees the newest first, and each removal shrinks the vector, so the loop ends
  // once it is empty.
  while (!FComponents.empty()) {
    // The child's destructor removes it from FComponents.
    delete FComponents.back();
  }
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  for (TComponent* component : FComponents) {
    // Names compare in any letter case; among duplicates, the first in creation order wins.
    if (SameText(component->Name(), name)) return component;
  }
  return nullptr;
}

bool TComponent::ReadProperty(const TPropertyReader& reader) {
  if (reader.Is("Name")) {
    FName = reader.String();
    return true;
  }
  return false;
}

void TComponent::RemoveComponent(TComponent* component) {
  auto found = std::find(FComponents.begin(), FComponents.end(), component);
  if (found != FComponents.end()) FComponents.erase(found);
}
