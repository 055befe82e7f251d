// Boxes and dialogs on Qt: the error box, the message box, the colour dialog and the
// picture dialog. Each is modal and a child of the clock, so the window manager keeps
// it above the always-on-top clock; the tick goes on.
#pragma once

#include <string>

#include "platform/dialogs.h"

namespace velmora::qt {

class TOpenDialog;
class TQtApplication;
class TQtClockWindow;

class TQtDialogs {
 public:
  TQtDialogs(const TQtApplication& application, const TQtClockWindow& clockWindow,
             TOpenDialog& openDialog)
      : application_(application), clock_window_(clockWindow), open_dialog_(openDialog) {}

  void ShowErrorBox(const std::string& text);
  void ShowMessage(const std::string& text);
  bool ExecuteColorDialog(TColorDialogState& state);
  bool ExecuteOpenPictureDialog(TOpenPictureDialogState& state);
  // Raises the open box or dialog, if any; true when there was one.
  bool BringOpenDialogToFront();

 private:
  const TQtApplication& application_;
  const TQtClockWindow& clock_window_;
  TOpenDialog& open_dialog_;
};

}  // namespace velmora::qt
