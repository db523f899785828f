#pragma once

#include "platform/ui/component.h"
#include "platform/ui/published.h"
#include "platform/ui/stored_form.h"

#include <functional>
#include <string>

class TForm;

// Makes a component of one class for an owner; the owner owns the result.
using TComponentFactory = std::function<TComponent*(TComponent* owner)>;

// Lets stored descriptions name a component class (matched in any letter case).
// TButton, TComboBox, TMemo and TImage are known from the start.
void RegisterComponentClass(std::string className, TComponentFactory factory);

// Builds `form` from `description`: the form's own properties, then each child in
// order, created with the form as owner and parent, named, given its properties and
// stored in the form's field of that name (in any letter case) if the class has one;
// event properties bind the form's methods of classInfo by name in any letter case.
// Lengths are scaled by screenPixelsPerInch over the description's DesignTimePPI
// (96 unless stated); pass 0 for no scaling. Then every component's Loaded runs and
// the focus chain follows the tab orders. Raises Exception for a description of
// another class, an unknown class, property or method, or a value or component that
// does not fit.
void LoadStoredForm(TForm& form, const TFormClassInfo& classInfo, const TStoredObject& description,
                    int screenPixelsPerInch);
