#include "platform/win32/dialogs.h"

#include "platform/win32/callback_guard.h"
#include "platform/win32/color_dialog.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/picture_dialog.h"
#include "platform/win32/text.h"

#include <utility>

namespace velmora::win32 {

template <class F>
auto TWin32Dialogs::Modal(F&& run) {
  decltype(run(HWND{}, HWND{})) result{};
  {
    TModalScope scope(application_.Handle(), clock_window_.Handle());
    result = std::forward<F>(run)(application_.Handle(), clock_window_.Handle());
  }
  ReportEscapedError();
  return result;
}

void TWin32Dialogs::ShowErrorBox(const std::string& text) {
  Modal([&](HWND owner, HWND clock) {
    ShowErrorMessage(owner, clock, Utf8ToWide(application_.Title()), Utf8ToWide(text));
    return true;
  });
}

void TWin32Dialogs::ShowMessage(const std::string& text) {
  Modal([&](HWND owner, HWND clock) {
    ShowCenteredMessage(owner, clock, Utf8ToWide(application_.Title()), Utf8ToWide(text));
    return true;
  });
}

bool TWin32Dialogs::ExecuteColorDialog(TColorDialogState& state) {
  return Modal([&](HWND owner, HWND clock) { return RunColorDialog(owner, clock, state); });
}

bool TWin32Dialogs::ExecuteOpenPictureDialog(TOpenPictureDialogState& state) {
  return Modal([&](HWND owner, HWND clock) { return RunOpenPictureDialog(owner, clock, state); });
}

bool TWin32Dialogs::BringOpenDialogToFront() {
  if (!TModalScope::Active()) return false;
  // Open but with no window yet (or none left): the click is still taken, so nothing
  // comes above the box about to show.
  TModalScope::BringOpenWindowToFront();
  return true;
}

void TWin32Dialogs::ReportEscapedError() {
  // A box opened inside another box's scope leaves the report to the outermost one,
  // once every system dialog's frames are gone.
  if (TModalScope::Active()) return;
  const std::string text = TakeEscapedError();
  if (!text.empty()) ShowErrorBox(text);
}

}  // namespace velmora::win32
