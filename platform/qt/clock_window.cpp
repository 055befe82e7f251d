// The clock window's role of the platform: the widget, its shape and place, its
// paints, and the one-shot tick.
#include "platform/qt/clock_window.h"

#include <QCloseEvent>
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
#include "platform/qt/x11_window_state.h"

namespace velmora::qt {

namespace {

// The most rows one draw may cover before Qt spreads it over its thread pool (95).
constexpr int kPaintBandRows = 64;

}  // namespace

// ---------------------------------------------------------------- the widget

TClockWidget::TClockWidget(TQtPlatform& platform)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      platform_(platform) {
  // A clock must not take the keyboard from the window the user is typing in.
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
    // The window manager's (or compositor's) own move: the window follows the pointer
    // until the button is released, as a caption drag does.
    if (QWindow* window = windowHandle()) window->startSystemMove();
    event->accept();
  } else if (event->button() == Qt::RightButton) {
    platform_.FaceRightPressed();
    event->accept();
  } else {
    QWidget::mousePressEvent(event);
  }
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
  // Trap: taking the minimised state off a hidden window maps it at once (Qt's xcb
  // backend undoes a minimise with a map), before show() writes the "above" state; the
  // window manager then takes the window in without it and lets other windows cover
  // the clock. So every state goes on while the window is still withdrawn.
  if (!form_->isVisible()) MarkWindowStates(*form_);
  // A window the window manager minimised comes back in its normal state.
  if (form_->isMinimized()) form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
  if (!form_->isVisible()) form_->show();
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
  // Trap: Qt asks for 0xff in the fourth byte of RGBX8888; it reads the format through
  // a conversion that sets the alpha itself, and the X11 window has no alpha to show.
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
