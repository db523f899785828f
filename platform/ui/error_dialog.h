#pragma once

#include <string>
#include <string_view>

// `message` as the error dialog shows it: with a full stop added unless it already
// ends in one.
std::string MessageWithFullStop(std::string_view message);

enum class TErrorChoice { Continue, Quit };

// The name of the dialog's button that ends the program.
constexpr char kQuitButtonLabel[] = "_Quit program";

// Shows a modal error dialog with `message` (as given, but for bytes that are not
// UTF-8, shown as U+FFFD) and waits for the user:
// "OK" (or closing the dialog) goes on, the second button ends the program.
TErrorChoice RunErrorDialog(const std::string& message);
