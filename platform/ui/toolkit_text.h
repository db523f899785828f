#pragma once

#include <string>
#include <string_view>

// `text` as GTK can show it. GTK takes valid UTF-8 without NUL bytes only and
// refuses anything else whole, with a critical or warning message; here each byte
// that is not part of a valid UTF-8 sequence, NUL included, becomes U+FFFD.
std::string ToolkitText(std::string_view text);
