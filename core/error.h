// The one error type that reaches the user: it carries the text the error box shows.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace velmora {

class EVelmoraError : public std::runtime_error {
 public:
  explicit EVelmoraError(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// The error box's text: a "." is appended when the message's last character sorts
// after "." (an empty message, or one ending in "." or anything below it, stays as it is).
std::string ErrorBoxText(const std::string& message);

// The error box's text for a caught exception: ErrorBoxText of its message, or
// "Unknown error." for one that carries none, or when there is no memory for the text.
std::string ExceptionText(const std::exception_ptr& error) noexcept;

}  // namespace velmora
