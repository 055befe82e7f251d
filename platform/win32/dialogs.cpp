#include "platform/win32/dialogs.h"

#include "platform/win32/color_dialog.h"
#include "platform/win32/message_box.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/picture_dialog.h"
#include "platform/win32/text.h"

namespace velmora::win32 {

void TWin32Dialogs::ShowErrorBox(const std::string& text) {
  TModalScope scope(application_.Handle(), clock_window_.Handle());
  ShowErrorMessage(application_.Handle(), Utf8ToWide(application_.Title()), Utf8ToWide(text));
}

void TWin32Dialogs::ShowMessage(const std::string& text) {
  TModalScope scope(application_.Handle(), clock_window_.Handle());
  ShowCenteredMessage(application_.Handle(), Utf8ToWide(application_.Title()), Utf8ToWide(text));
}

bool TWin32Dialogs::ExecuteColorDialog(TColorDialogState& state) {
  TModalScope scope(application_.Handle(), clock_window_.Handle());
  return RunColorDialog(application_.Handle(), state);
}

bool TWin32Dialogs::ExecuteOpenPictureDialog(TOpenPictureDialogState& state) {
  TModalScope scope(application_.Handle(), clock_window_.Handle());
  return RunOpenPictureDialog(application_.Handle(), state);
}

}  // namespace velmora::win32
