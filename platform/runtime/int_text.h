#pragma once

#include <cstdint>
#include <string_view>

// Reads `text` as a whole as a 32-bit signed integer: an optional "+" or "-" followed
// by decimal digits, leading zeros allowed, nothing else (no blanks, no other base).
// Raises EConvertError with the message "\"<text>\" is an invalid integer" otherwise,
// and for a value outside the 32-bit range.
int32_t StrToInt(std::string_view text);

// Reads `text` like StrToInt; answers false instead of raising.
bool TryStrToInt(std::string_view text, int32_t& value);
