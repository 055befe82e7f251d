// Which of the clock's boxes and dialogs is open, so a click on the tray icon raises
// it rather than starting a second one over it.
#pragma once

#include <QPointer>

class QWidget;

namespace velmora::qt {

class TOpenDialog {
 public:
  // Brings the innermost open box or dialog to the front; false when none is open.
  bool BringToFront() const;

 private:
  friend class TOpenDialogScope;
  QPointer<QWidget> widget_;
};

// Marks `widget` as the open box or dialog while it lives; scopes nest.
class TOpenDialogScope {
 public:
  TOpenDialogScope(TOpenDialog& open, QWidget& widget);
  ~TOpenDialogScope();
  TOpenDialogScope(const TOpenDialogScope&) = delete;
  TOpenDialogScope& operator=(const TOpenDialogScope&) = delete;

 private:
  TOpenDialog& open_;
  QPointer<QWidget> outer_;
};

}  // namespace velmora::qt
