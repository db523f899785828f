#pragma once

#include <string>
#include <string_view>

// Compares two names letter by letter without regard to the case of ASCII letters,
// the way component, class, property and handler names are matched.
bool SameText(std::string_view a, std::string_view b);

// `text` with its ASCII letters in upper case.
std::string UpperCase(std::string_view text);
