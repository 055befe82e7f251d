// The clock window's role of the platform: the widget, its shape and place, its
// paints, and the one-shot tick.
#include "platform/qt/clock_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <bit>

#include "core/bitmap.h"
#include "core/error.h"
#include "platform/qt/qt_image.h"
#include "platform/qt/qt_platform.h"
#include "platform/qt/window_shape.h"
#include "platform/qt/work_area.h"
#include "platform/qt/x11_window_state.h"

namespace velmora::qt {

namespace {

// The most rows one draw may cover before Qt spreads it over its thread pool (95).
constexpr int kPaintBandRows = 64;

}  // namespace

// ---------------------------------------------------------------- the widget

TClockWidget::TClockWidget(TQtPlatform& platform)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      platform_(platform) {
  // A clock must not take the keyboard from the window the user is typing in when it
  // comes up; a click on it does give it the focus, so that the window manager's keys
  // (Alt+F4) act on the clock the user clicked, not on the window behind.
  setAttribute(Qt::WA_ShowWithoutActivating);
  // Every paint covers the whole client area: no background erase, no flicker.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
}

void TClockWidget::paintEvent(QPaintEvent* /*event*/) {
  platform_.FacePaint(*this);
}

void TClockWidget::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    pressed_ = true;
    press_at_ = event->globalPosition().toPoint();
    // Qt's activation is the request a window manager grants for a click
    // (_NET_ACTIVE_WINDOW on X11).
    activateWindow();
    event->accept();
  } else if (event->button() == Qt::RightButton) {
    platform_.FaceRightPressed();
    event->accept();
  } else {
    QWidget::mousePressEvent(event);
  }
}

void TClockWidget::mouseMoveEvent(QMouseEvent* event) {
  if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
    QWidget::mouseMoveEvent(event);
    return;
  }
  pressed_ = false;
  // Trap: a system move started on the press goes on after a release that came with
  // it (a quick click, as tools make), in xfwm4 and openbox, until the next click. It
  // starts on the first motion with the button held instead. The window manager moves
  // the window from where the pointer is now: the way it came since the press is made
  // up first, so the face keeps the point that was pressed under the pointer.
  const QPoint travelled = event->globalPosition().toPoint() - press_at_;
  if (!travelled.isNull() && QGuiApplication::platformName() == QLatin1String("xcb")) {
    move(pos() + travelled);
  }
  if (QWindow* window = windowHandle()) window->startSystemMove();
  event->accept();
}

void TClockWidget::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) pressed_ = false;
  QWidget::mouseReleaseEvent(event);
}

void TClockWidget::closeEvent(QCloseEvent* event) {
  // The shell ends the program itself; the window stays until the application goes.
  event->ignore();
  platform_.FaceCloseRequested();
}

void TClockWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && isMinimized()) platform_.FaceMinimized();
}

// ---------------------------------------------------------------- the platform's side

void TQtPlatform::CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                             int clientWidth, int clientHeight) {
  events_ = &events;
  form_ = std::make_unique<TClockWidget>(*this);
  form_->setWindowTitle(QString::fromStdString(caption));
  form_->setWindowIcon(icon_);
  form_->setFixedSize(clientWidth, clientHeight);
  form_->move(left, top);
  form_->winId();  // the native window exists from here on, as the shell expects
  WatchScreens();
}

void TQtPlatform::WatchScreens() {
  const auto watch = [this](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, &tick_, [this] { ScreensChanged(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, &tick_,
                     [this] { ScreensChanged(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(qApp, &QGuiApplication::screenAdded, &tick_, [this, watch](QScreen* screen) {
    watch(screen);
    ScreensChanged();
  });
  QObject::connect(qApp, &QGuiApplication::screenRemoved, &tick_, [this] { ScreensChanged(); });
}

void TQtPlatform::ScreensChanged() {
  // One look once the changes of a moment are all in: a screen's size and its work area
  // come one after the other.
  if (screens_changed_) return;
  screens_changed_ = true;
  QTimer::singleShot(0, &tick_, [this] {
    screens_changed_ = false;
    KeepWindowsOnScreens();
  });
}

void TQtPlatform::KeepWindowsOnScreens() {
  // A Wayland client cannot place its windows: the compositor keeps them on screen.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  std::vector<TRect> areas;
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect a = screen->availableGeometry();
    areas.push_back({a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
  }
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // The clock, also while it is hidden in the tray (it comes back where it was), and
    // the boxes and dialogs that are open; not menus, which close on their own.
    const bool clock = window == form_.get();
    if (!clock && !(window->isVisible() && qobject_cast<QDialog*>(window) != nullptr)) continue;
    const QRect frame = window->frameGeometry();
    const TPoint place = KeepInsideWorkAreas(
        {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()},
        areas);
    if (place.X != frame.left() || place.Y != frame.top()) window->move(place.X, place.Y);
  }
}

THandle TQtPlatform::FormHandle() const {
  return form_ ? static_cast<THandle>(form_->winId()) : 0;
}

TFormSize TQtPlatform::FormSize() const {
  // No frame: the outer and the client sizes are the same, so the shell puts the
  // circle on the client area's centre with no offset.
  if (!form_) return {};
  return {form_->width(), form_->height(), form_->width(), form_->height()};
}

void TQtPlatform::SetFormEllipticRegion(const TRect& box) {
  if (!form_) return;
  QRegion region;
  for (const TMaskSpan& span : EllipseMaskSpans(box, form_->width(), form_->height())) {
    region += QRect(span.Left, span.Y, span.Right - span.Left, 1);
  }
  // Trap: setMask with an empty region removes the mask; a box that covers no pixel
  // keeps the whole rectangle, as a region that cannot be made does.
  if (!region.isEmpty()) form_->setMask(region);
}

TPoint TQtPlatform::FormPosition() const {
  if (!form_) return {};
  return {form_->x(), form_->y()};
}

void TQtPlatform::MoveForm(int left, int top) {
  if (form_) form_->move(left, top);
}

void TQtPlatform::ShowForm() {
  if (!form_) return;
  // A window the window manager minimised comes back in its normal state.
  if (form_->isMinimized()) form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
  if (!form_->isVisible()) {
    MarkSkipTaskbar(*form_);
    form_->show();
    ClearDemandsAttention(*form_);
  } else if (QWindow* window = form_->windowHandle(); window != nullptr && !window->isExposed()) {
    // Shown as far as Qt knows, yet off the screen: unmapped by the window manager's
    // show desktop, or on another workspace. An activation request is what window
    // managers grant for that: it ends show-desktop mode (openbox, xfwm4) and brings
    // the window to the current workspace.
    RequestActivation(*form_);
  }
  form_->raise();
}

void TQtPlatform::HideForm() {
  if (form_) form_->hide();
}

bool TQtPlatform::FormVisible() const {
  return form_ && form_->isVisible() && !form_->isMinimized();
}

void TQtPlatform::RepaintForm() {
  // repaint(), not update(): the face is recomposed before this returns.
  if (FormVisible()) form_->repaint();
}

void TQtPlatform::InvalidateForm() {
  if (form_) form_->update();
}

TPoint TQtPlatform::VirtualDesktopSize() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect all = screen->virtualGeometry();
  return {all.width(), all.height()};
}

void TQtPlatform::ArmTimer(unsigned delayMs) {
  // One shot, re-armed by each tick from the clock's reading, so a late tick never
  // piles up behind another. A precise timer: the coarse kind may move a 1 s timeout
  // by up to 5 % and show a second twice or skip one.
  tick_.start(static_cast<int>(std::min(delayMs, 24U * 60U * 60U * 1000U)));
  if (!tick_.isActive()) throw EVelmoraError("Not enough timers available");
}

void TQtPlatform::FacePaint(QWidget& widget) {
  TBitmap& surface = face_surface_;
  if (surface.Width() != widget.width() || surface.Height() != widget.height()) {
    surface.SetSizeForOverwrite(widget.width(), widget.height());
  }
  // The window's own background under everything the face draws (seen only when no
  // picture could be loaded).
  const TColor background = FromQColor(widget.palette().color(QPalette::Window));
  for (int y = 0; y < surface.Height(); ++y) {
    std::fill(surface.Row(y), surface.Row(y) + surface.Width(), background);
  }
  if (events_ != nullptr) {
    painting_ = true;
    Dispatch([&] { events_->OnPaint(surface); });
    painting_ = false;
  }
  if (surface.Empty()) return;
  // The surface itself, seen by Qt without a copy: a TColor (0x00BBGGRR) lies in memory
  // as red, green, blue, then a zero byte, Qt's RGBX8888 order.
  // Trap: Qt asks for 0xff in the fourth byte of RGBX8888. X11 windows have no alpha
  // and never show the zero, but a backing store with alpha (every Wayland window's)
  // takes it as the alpha: the face comes out transparent, a blank rectangle. The
  // surface is filled afresh at every paint, so its pixels are made opaque here.
  for (int y = 0; y < surface.Height(); ++y) {
    for (TColor* p = surface.Row(y); p != surface.Row(y) + surface.Width(); ++p) {
      *p |= 0xFF000000U;
    }
  }
  static_assert(std::endian::native == std::endian::little && sizeof(TColor) == 4);
  const QImage image(reinterpret_cast<const uchar*>(surface.Row(0)), surface.Width(),
                     surface.Height(), static_cast<qsizetype>(surface.Stride() * sizeof(TColor)),
                     QImage::Format_RGBX8888);
  QPainter painter(&widget);
  // Trap: Qt's raster engine hands a fill of 96 or more rows to its pool of threads
  // and waits for them, waking two more threads at every tick of an idle clock. The
  // face goes up in bands short enough to be drawn on this thread alone.
  for (int top = 0; top < image.height(); top += kPaintBandRows) {
    const int rows = std::min(kPaintBandRows, image.height() - top);
    painter.drawImage(QPoint(0, top), image, QRect(0, top, image.width(), rows));
  }
}

void TQtPlatform::FaceRightPressed() {
  // Without a tray the face itself is the way to the menu; with one, the face keeps
  // to its one job (a press moves it).
  if (TrayShown() || events_ == nullptr) return;
  QueueTrayCallback(TrayLButtonDown);
}

void TQtPlatform::FaceCloseRequested() {
  if (events_ != nullptr) Dispatch([this] { events_->OnClose(); });
}

void TQtPlatform::FaceMinimized() {
  // Later, from the loop: the window manager is still in the middle of its change.
  QTimer::singleShot(0, &tick_, [this] { MinimizeApplication(); });
}

}  // namespace velmora::qt
