// The round clock window: frameless, always on top, without a taskbar entry, never
// taking the focus, moved by pressing on its face.
#pragma once

#include <QWidget>

namespace velmora::qt {

class TQtPlatform;

class TClockWidget final : public QWidget {
 public:
  explicit TClockWidget(TQtPlatform& platform);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TQtPlatform& platform_;
};

}  // namespace velmora::qt
