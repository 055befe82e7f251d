#include "platform/qt/open_dialog.h"

#include <QWidget>

namespace velmora::qt {

bool TOpenDialog::BringToFront() const {
  if (!widget_) return false;
  // Trap: openbox gives a dialog a minimise button of its own, and minimises the clock
  // with it; neither has a taskbar button then. A raise leaves a minimised window
  // minimised: it comes back in its normal state first.
  if (widget_->isMinimized()) {
    widget_->setWindowState(widget_->windowState() & ~Qt::WindowMinimized);
  }
  widget_->raise();
  widget_->activateWindow();
  return true;
}

TOpenDialogScope::TOpenDialogScope(TOpenDialog& open, QWidget& widget)
    : open_(open), outer_(open.widget_) {
  open_.widget_ = &widget;
}

TOpenDialogScope::~TOpenDialogScope() {
  open_.widget_ = outer_;
}

}  // namespace velmora::qt
