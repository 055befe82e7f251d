/*
 * Parks one error text per thread between the catch that stores it and its report.
 */
#include "platform/win32/callback_guard.h"

#include <exception>

#include "core/error.h"

namespace velmora::win32 {
namespace {

thread_local std::string t_escaped;

}  // namespace

std::string CurrentErrorText() noexcept {
  return ExceptionText(std::current_exception());
}

void KeepEscapedError(std::string text) noexcept {
  if (t_escaped.empty()) t_escaped = std::move(text);
}

std::string TakeEscapedError() noexcept {
  // Emptying the slot is what lets KeepEscapedError store a later error.
  return std::exchange(t_escaped, std::string());
}

}  // namespace velmora::win32
