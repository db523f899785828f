#pragma once

#include <exception>
#include <string>

// The one exception type of the program. Every layer raises it, or a type derived
// from it, with a message meant for the user; the ui layer catches it around every
// event handler and shows the message in the default error dialog.
class Exception : public std::exception {
public:
  explicit Exception(std::string message);

  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

private:
  std::string FMessage;
};

// A text that does not read as a number, or numbers that make no valid date.
class EConvertError : public Exception {
public:
  using Exception::Exception;
};

// A failed read or write of a file or of standard output.
class EInOutError : public Exception {
public:
  using Exception::Exception;
};
