/*
 * Tracks the innermost open widget: each scope saves the previous one and restores it on
 * destruction, so scopes must end in reverse order.
 */
#include "platform/qt/open_dialog.h"

#include <QWidget>

namespace velmora::qt {

bool TOpenDialog::BringToFront() const {
  if (!widget_) return false;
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
