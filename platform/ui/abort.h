#pragma once

#include <exception>

// A silent abort: raised to leave an event handler at once, with no message to
// anyone. It is not an Exception, so code that catches Exception to log or report a
// failure lets it pass; the ui layer's event guard (event_guard.h) swallows it. The
// viewer raises it when the application was told to end while a handler was running
// pending events (Application.Terminated()).
class EAbort : public std::exception {
public:
  const char* what() const noexcept override { return "Operation aborted"; }
};
