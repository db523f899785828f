/*
 * Defines the Exception constructor, which moves the message into the object.
 */
#include "platform/runtime/exception.h"

#include <utility>

Exception::Exception(std::string message) : FMessage(std::move(message)) {}
