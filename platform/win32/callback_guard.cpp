#include "platform/win32/callback_guard.h"

#include <exception>

#include "core/error.h"

namespace velmora::win32 {
namespace {

thread_local std::string t_escaped;

}  // namespace

std::string CurrentErrorText() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    try {
      return ErrorBoxText(e.what());
    } catch (...) {
      // Building the text needs memory; out of it, a fixed text still says something.
    }
  } catch (...) {
  }
  return "Unknown error.";
}

void KeepEscapedError(std::string text) noexcept {
  if (t_escaped.empty()) t_escaped = std::move(text);
}

std::string TakeEscapedError() noexcept {
  return std::exchange(t_escaped, std::string());
}

}  // namespace velmora::win32
