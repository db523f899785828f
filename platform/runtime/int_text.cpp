/*
 * Parses signed decimal text into a 32-bit integer; StrToInt calls TryStrToInt and turns its false
 * into EConvertError.
 */
#include "platform/runtime/int_text.h"

#include "platform/runtime/exception.h"

#include <string>

bool TryStrToInt(std::string_view text, int32_t& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  if (i == text.size()) return false;

  int64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    // The bound INT32_MAX + 1 lets "-2147483648" through, and checking after every digit stops a
    // long run of digits before the 64-bit magnitude could overflow.
    if (magnitude > int64_t{INT32_MAX} + 1) return false;
  }
  const int64_t result = negative ? -magnitude : magnitude;
  if (result > INT32_MAX || result < INT32_MIN) return false;
  value = static_cast<int32_t>(result);
  return true;
}

int32_t StrToInt(std::string_view text) {
  int32_t value = 0;
  if (!TryStrToInt(text, value)) {
    throw EConvertError("\"" + std::string(text) + "\" is an invalid integer");
  }
  return value;
}
