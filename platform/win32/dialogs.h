// Boxes and dialogs on Win32. Each opens modal inside a TModalScope, so the clock
// takes no input and gives up its topmost place while it is open.
#pragma once

#include <string>

#include "platform/dialogs.h"
#include "platform/win32/application.h"
#include "platform/win32/clock_window.h"

namespace velmora::win32 {

class TWin32Dialogs {
 public:
  // Owned by the application window, titled with the application's title.
  TWin32Dialogs(const TWin32Application& application, const TWin32ClockWindow& clockWindow)
      : application_(application), clock_window_(clockWindow) {}

  void ShowErrorBox(const std::string& text);
  void ShowMessage(const std::string& text);
  bool ExecuteColorDialog(TColorDialogState& state);
  bool ExecuteOpenPictureDialog(TOpenPictureDialogState& state);
  // While a box or dialog is open: brings it to the front and returns true; false
  // when none is open.
  bool BringOpenDialogToFront();

 private:
  // Runs `run(owner, clock)`, a box or dialog, inside a modal scope, then reports what
  // its callbacks caught; returns what it returned.
  template <class F>
  auto Modal(F&& run);
  // Reports, once the outermost box or dialog has closed, an error that one of their
  // callbacks caught instead of letting it unwind through the system's frames.
  void ReportEscapedError();

  const TWin32Application& application_;
  const TWin32ClockWindow& clock_window_;
};

}  // namespace velmora::win32
