// Where the clock's boxes and dialogs go: on the clock's monitor, no larger than its
// work area and centred there by their whole frame, at every display scale.
#pragma once

#include <QMargins>
#include <QObject>

#include <utility>

class QDialog;
class QShowEvent;

namespace velmora::qt {

class TQtClockWindow;

// Fits and centres one dialog: as it is shown, with the window manager's frame as the
// last dialog had it, and again once its own frame is known, if that differs.
class TDialogPlace final : public QObject {
 public:
  TDialogPlace(QDialog& dialog, const TQtClockWindow& clock);
  // From the dialog's showEvent, after Qt's own: a message box sizes itself there.
  void Shown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Place(const QMargins& frame);

  QDialog& dialog_;
  const TQtClockWindow& clock_;
  QMargins placed_with_;
  bool settled_ = false;    // placed with the dialog's own frame
  bool tightened_ = false;  // its layouts made tight to fit a small work area
};

// A Qt dialog or box placed by TDialogPlace.
template <class Dialog>
class TPlacedDialog final : public Dialog {
 public:
  template <class... Args>
  explicit TPlacedDialog(const TQtClockWindow& clock, Args&&... args)
      : Dialog(std::forward<Args>(args)...), place_(*this, clock) {}

 protected:
  void showEvent(QShowEvent* event) override {
    Dialog::showEvent(event);
    place_.Shown();
  }

 private:
  TDialogPlace place_;
};

}  // namespace velmora::qt
