#include "core/error.h"

namespace velmora {

std::string ErrorBoxText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

std::string ExceptionText(const std::exception_ptr& error) noexcept {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    try {
      return ErrorBoxText(e.what());
    } catch (...) {
      // Out of memory for the text: the fixed one below needs none (it fits in the
      // string's own buffer).
    }
  } catch (...) {
  }
  return "Unknown error.";
}

}  // namespace velmora
