// The round clock window: frameless, always on top, without a taskbar entry, taking the
// focus only when clicked, moved by dragging its face.
#pragma once

#include <QPoint>
#include <QWidget>

namespace velmora::qt {

class TQtPlatform;

class TClockWidget final : public QWidget {
 public:
  explicit TClockWidget(TQtPlatform& platform);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TQtPlatform& platform_;
  bool pressed_ = false;  // the left button went down on the face and is still down
  QPoint press_at_;       // where, on the screen
};

}  // namespace velmora::qt
