// The procedures the system calls from inside its own dialogs and boxes (hooks,
// dialog procedures): an exception must never unwind through the system's frames,
// which is undefined behaviour. Each body runs under Guarded; what it caught waits
// on this thread until the outermost dialog call has returned and can report it.
#pragma once

#include <string>
#include <utility>

namespace velmora::win32 {

// The error box text of the exception being handled. Call only inside a catch block.
std::string CurrentErrorText() noexcept;

// Keeps `text` unless an earlier error is already waiting: the first one is the cause.
void KeepEscapedError(std::string text) noexcept;

// The waiting error, cleared; empty when none.
std::string TakeEscapedError() noexcept;

// Runs `body` and returns its result; an exception it throws is kept for a report
// after the dialog, and `fallback` is returned to the system instead.
template <class Result, class Body>
Result Guarded(Result fallback, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    KeepEscapedError(CurrentErrorText());
    return fallback;
  }
}

}  // namespace velmora::win32
