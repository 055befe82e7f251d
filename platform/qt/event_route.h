// The way from the Qt roles to the shell's form: one pointer to its events, and the
// error box for whatever escapes one of them.
#pragma once

#include <string>
#include <utility>

#include "platform/error_reporter.h"
#include "platform/form_events.h"

namespace velmora::qt {

class TEventRoute {
 public:
  explicit TEventRoute(TErrorReporter& reporter) : reporter_(reporter) {}

  // Null before the clock window exists and once the shell's form has gone.
  void SetEvents(TFormEvents* events) { events_ = events; }
  TFormEvents* Events() const { return events_; }

  // Runs `f` with the events, if any, and reports what escapes it in the error box.
  // Trap: an exception must not unwind through Qt's event dispatch (Qt is not
  // exception-safe there and the program would end).
  template <class F>
  void Deliver(F&& f) noexcept {
    if (events_ == nullptr) return;
    try {
      std::forward<F>(f)(*events_);
    } catch (...) {
      ReportCurrentError();
    }
  }

 private:
  // Reports the exception being handled; call only inside a catch block.
  void ReportCurrentError() noexcept;

  TErrorReporter& reporter_;
  TFormEvents* events_ = nullptr;
};

}  // namespace velmora::qt
