#include "platform/qt/dialog_place.h"

#include <QDialog>
#include <QEvent>
#include <QLayout>
#include <QList>
#include <QWindow>

#include <algorithm>

#include "core/work_area.h"
#include "platform/qt/clock_window.h"

namespace velmora::qt {

namespace {

// The window manager's frame as the last dialog had it. The frame is known only once
// a window is on the screen: the first dialog is placed as if it had none and moves
// by the frame's width once its own is known; the next ones are right at once.
QMargins last_frame;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

// Layouts closer together: a colour dialog at 200 % is taller than the work area of a
// 1280 x 800 screen with a panel, and fits with its gaps made small.
constexpr int kTightMargin = 3;
constexpr int kTightSpacing = 2;

void Tighten(QLayout& layout) {
  const QMargins m = layout.contentsMargins();
  layout.setContentsMargins(std::min(m.left(), kTightMargin), std::min(m.top(), kTightMargin),
                            std::min(m.right(), kTightMargin), std::min(m.bottom(), kTightMargin));
  if (layout.spacing() > kTightSpacing) layout.setSpacing(kTightSpacing);
  layout.invalidate();
  for (int i = 0; i < layout.count(); ++i) {
    if (QLayout* inner = layout.itemAt(i)->layout()) Tighten(*inner);
  }
}

// Every layout of the dialog made tight, and the smallest sizes worked out again from
// the innermost widget out: a widget's smallest size is its layout's from when that
// was last worked out.
void TightenAll(QDialog& dialog) {
  const QList<QWidget*> widgets = dialog.findChildren<QWidget*>();
  for (QWidget* widget : widgets) {
    if (QLayout* layout = widget->layout()) Tighten(*layout);
  }
  if (QLayout* layout = dialog.layout()) Tighten(*layout);
  // findChildren lists a widget before those inside it: backwards, inside out.
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    if (QLayout* layout = (*it)->layout()) layout->activate();
  }
  if (QLayout* layout = dialog.layout()) layout->activate();
}

}  // namespace

TDialogPlace::TDialogPlace(QDialog& dialog, const TQtClockWindow& clock)
    : dialog_(dialog), clock_(clock) {}

void TDialogPlace::Shown() {
  settled_ = false;
  if (QWindow* window = dialog_.windowHandle()) {
    window->removeEventFilter(this);
    window->installEventFilter(this);
  }
  Place(last_frame);
}

bool TDialogPlace::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Expose && !settled_) {
    auto* window = qobject_cast<QWindow*>(watched);
    if (window != nullptr && window->isExposed()) {
      settled_ = true;
      last_frame = window->frameMargins();
      if (last_frame != placed_with_) Place(last_frame);
    }
  }
  return QObject::eventFilter(watched, event);
}

void TDialogPlace::Place(const QMargins& frame) {
  const TRect area = clock_.WorkArea();
  if (area.Right <= area.Left || area.Bottom <= area.Top) return;
  const int frame_w = frame.left() + frame.right();
  const int frame_h = frame.top() + frame.bottom();
  const QSize smallest = dialog_.minimumSize();
  if (!tightened_ && (smallest.width() + frame_w > area.Right - area.Left ||
                      smallest.height() + frame_h > area.Bottom - area.Top)) {
    tightened_ = true;
    TightenAll(dialog_);
  }
  // As large as the dialog wants, no larger than the work area, frame included...
  const TRect fitted = FitCentred({dialog_.width() + frame_w, dialog_.height() + frame_h}, area);
  // ...nor smaller than its smallest layout, which may be larger than a small screen.
  const QSize client =
      QSize(fitted.Right - fitted.Left - frame_w, fitted.Bottom - fitted.Top - frame_h)
          .expandedTo(dialog_.minimumSize())
          .boundedTo(dialog_.maximumSize());
  // Centred by what it really is: a dialog still larger than the area keeps to its
  // left and top edges, so its title bar stays within reach.
  const TRect box = FitCentred({client.width() + frame_w, client.height() + frame_h}, area);
  // Trap: setGeometry places the client area, without the frame, in both the window's
  // first showing and later ones; move() places the frame only once it is known.
  dialog_.setGeometry(QRect(QPoint(box.Left + frame.left(), box.Top + frame.top()), client));
  placed_with_ = frame;
}

}  // namespace velmora::qt
