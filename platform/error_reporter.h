// Where an error that escaped a backend's event goes: the error box, shown by whoever
// owns the boxes.
#pragma once

#include <string>

namespace velmora {

class TErrorReporter {
 public:
  // Must not throw: it runs inside the last catch before the system's or toolkit's own
  // frames (a window procedure's guard, Qt's event dispatch).
  virtual void ReportEscapedError(const std::string& text) noexcept = 0;

 protected:
  ~TErrorReporter() = default;
};

}  // namespace velmora
