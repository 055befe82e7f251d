// Where the window procedures send an error that escaped them: the error box, shown
// by whoever owns the boxes.
#pragma once

#include <string>

namespace velmora::win32 {

class TErrorReporter {
 public:
  // Must not throw: it runs inside the routing procedure's last-guard catch.
  virtual void ReportEscapedError(const std::string& text) noexcept = 0;

 protected:
  ~TErrorReporter() = default;
};

}  // namespace velmora::win32
