#pragma once

#include <optional>
#include <string>
#include <string_view>

// The program's resources are files bundled into it as a GResource under this path:
// the resource "TFORM1" is "/resources/TFORM1".
constexpr char kResourcePrefix[] = "/resources/";

// The bytes of the program's resource `name`, or nothing when there is none.
std::optional<std::string> FindProgramResource(std::string_view name);
