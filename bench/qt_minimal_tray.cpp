// The smallest Qt 6 tray program that does what the clock does on screen: a tray icon
// with a menu, and a frameless 123 x 117 window repainted once a second. The idle
// benchmark (bench/idle-linux.sh) builds it and measures its memory beside the clock's.
// Not part of the CMake build: it needs Qt, the benchmarks do not.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QTime>
#include <QTimer>
#include <QWidget>

namespace {

class Face : public QWidget {
 public:
  Face() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setFixedSize(123, 117);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { update(); });
    timer_.start(1000);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.drawEllipse(1, -2, 120, 120);
    const int s = QTime::currentTime().second();
    p.drawLine(61, 58, 61 + (s - 30), 10);
  }

 private:
  QTimer timer_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  Face face;
  QPixmap icon(32, 32);
  icon.fill(Qt::darkGreen);
  QSystemTrayIcon tray{QIcon(icon)};
  tray.setToolTip("Minimal");
  QMenu menu;
  menu.addAction("Show", &face, &QWidget::show);
  menu.addAction("Exit", &app, &QApplication::quit);
  tray.setContextMenu(&menu);
  tray.show();
  face.show();
  return app.exec();
}
