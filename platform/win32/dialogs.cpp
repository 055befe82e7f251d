#include "platform/win32/dialogs.h"

#include "platform/win32/callback_guard.h"
#include "platform/win32/color_dialog.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/picture_dialog.h"
#include "platform/win32/text.h"

namespace velmora::win32 {

void TWin32Dialogs::ShowErrorBox(const std::string& text) {
  {
    TModalScope scope(application_.Handle(), clock_window_.Handle());
    ShowErrorMessage(application_.Handle(), clock_window_.Handle(),
                     Utf8ToWide(application_.Title()), Utf8ToWide(text));
  }
  ReportEscapedError();
}

void TWin32Dialogs::ShowMessage(const std::string& text) {
  {
    TModalScope scope(application_.Handle(), clock_window_.Handle());
    ShowCenteredMessage(application_.Handle(), clock_window_.Handle(),
                        Utf8ToWide(application_.Title()), Utf8ToWide(text));
  }
  ReportEscapedError();
}

bool TWin32Dialogs::ExecuteColorDialog(TColorDialogState& state) {
  bool confirmed = false;
  {
    TModalScope scope(application_.Handle(), clock_window_.Handle());
    confirmed = RunColorDialog(application_.Handle(), clock_window_.Handle(), state);
  }
  ReportEscapedError();
  return confirmed;
}

bool TWin32Dialogs::ExecuteOpenPictureDialog(TOpenPictureDialogState& state) {
  bool confirmed = false;
  {
    TModalScope scope(application_.Handle(), clock_window_.Handle());
    confirmed = RunOpenPictureDialog(application_.Handle(), clock_window_.Handle(), state);
  }
  ReportEscapedError();
  return confirmed;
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
