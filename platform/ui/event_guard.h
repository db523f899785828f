#pragma once

#include "platform/ui/abort.h"

#include <exception>

// Hands an exception that left an event handler to Application.HandleException
// (null: one of a type not derived from std::exception). Never throws.
void HandleEventException(const std::exception* error) noexcept;

// Runs one event handler of the ui layer. Whatever it throws is caught here and
// reported, so nothing propagates into the toolkit's C code; an EAbort ends the
// handler silently.
template <class THandler>
void RunGuarded(THandler&& handler) noexcept {
  try {
    handler();
  } catch (const EAbort&) {
  } catch (const std::exception& error) {
    HandleEventException(&error);
  } catch (...) {
    HandleEventException(nullptr);
  }
}
