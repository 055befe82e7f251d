#include "platform/qt/clock_window.h"

#include <QApplication>
#include <QBackingStore>
#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "core/bitmap.h"
#include "core/error.h"
#include "core/work_area.h"
#include "platform/qt/application.h"
#include "platform/qt/cover_watch.h"
#include "platform/qt/full_screen_watch.h"
#include "platform/qt/precise_tick.h"
#include "platform/qt/qt_image.h"
#include "platform/qt/screen_saver_watch.h"
#include "platform/qt/tray.h"
#include "platform/qt/window_shape.h"
#include "platform/qt/x11_window_state.h"

namespace velmora::qt {

namespace {

// The most rows one draw may cover before Qt spreads it over its thread pool (95).
constexpr int kPaintBandRows = 64;

// The widget's size in device pixels as Qt's backing store and native window round
// it: each side times the ratio, halves away from zero (QSize * qreal).
QSize DeviceSizeOf(const QWidget& widget) {
  return widget.size() * widget.devicePixelRatioF();
}

// The device pixels a rectangle of the widget's (logical) pixels covers, whole pixels
// outward, within `limit`.
QRect DeviceRect(const QRect& r, qreal ratio, QSize limit) {
  const int left = std::max(0, static_cast<int>(std::floor(r.left() * ratio)));
  const int top = std::max(0, static_cast<int>(std::floor(r.top() * ratio)));
  const int right =
      std::min(limit.width(), static_cast<int>(std::ceil((r.left() + r.width()) * ratio)));
  const int bottom =
      std::min(limit.height(), static_cast<int>(std::ceil((r.top() + r.height()) * ratio)));
  return QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
}

// One paint's way to the widget: its size, and the composed frame drawn on it where the
// paint covers it.
class TWidgetPaintTarget final : public TPaintTarget {
 public:
  TWidgetPaintTarget(QWidget& widget, const QRegion& region) : widget_(widget), region_(region) {}

  TPoint DeviceSize() const override {
    const QSize size = DeviceSizeOf(widget_);
    return {size.width(), size.height()};
  }

  void Present(const TBitmap& frame, std::span<const TRect> /*changed*/) override {
    if (frame.Empty()) return;
    // The frame is in the format of an X11 backing store on a 24-bit visual: drawn onto
    // it (or, opaque, onto an ARGB32_Premultiplied one) each row is a plain copy, with
    // no conversion.
    // The frame is composed in device pixels: with the widget's ratio on the image, its
    // logical size is the widget's and each of its pixels lands on one device pixel.
    // Trap: setting the ratio detaches an image made over read-only pixels, a copy of
    // the whole face at every tick; made over writable ones it copies nothing (the
    // painter only reads them).
    const qreal ratio = widget_.devicePixelRatioF();
    QImage image = WrapDeviceFrame(frame);
    image.setDevicePixelRatio(ratio);
    QPainter painter(&widget_);
    // What Qt asked to be painted: the boxes the tick changed (the repaint's region),
    // and anything Qt had waiting besides; the frame is whole, so any part of it is
    // right. The rest of the backing store holds the frames before.
    // Trap: Qt's raster engine hands a fill of 96 or more rows to its pool of threads
    // and waits for them, waking two more threads at every tick of an idle clock. Each
    // piece goes up in bands short enough to be drawn on this thread alone.
    for (const QRect& logical : region_) {
      const QRect r = DeviceRect(logical, ratio, image.size());
      for (int top = r.top(); top <= r.bottom(); top += kPaintBandRows) {
        const int rows = std::min(kPaintBandRows, r.bottom() + 1 - top);
        painter.drawImage(QPointF(r.left() / ratio, top / ratio), image,
                          QRectF(r.left(), top, r.width(), rows));
      }
    }
  }

 private:
  QWidget& widget_;
  const QRegion& region_;
};

// A tick's way straight into the window's backing store: the changed boxes copied row
// by row into its image, which is in the frame's own format. Qt's widget paint (the
// paint event, a painter and its engine set up for each one) runs many times the code
// of the copy itself, and a clock that sleeps a second between ticks meets that code
// cold every time.
class TStorePaintTarget final : public TPaintTarget {
 public:
  TStorePaintTarget(QImage& image, QSize device) : image_(image), device_(device) {}

  // The device pixels written, so that all of them reach the screen.
  const std::vector<TRect>& Written() const { return written_; }

  TPoint DeviceSize() const override { return {device_.width(), device_.height()}; }

  void Present(const TBitmap& frame, std::span<const TRect> changed) override {
    if (frame.Empty()) return;
    const int width = std::min({frame.Width(), image_.width(), device_.width()});
    const int height = std::min({frame.Height(), image_.height(), device_.height()});
    // Trap: QImage::scanLine checks for a shared image at every call; bits() once does
    // the same for all rows.
    uchar* const bits = image_.bits();
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine());
    for (const TRect& box : changed) {
      const int left = std::clamp(box.Left, 0, width);
      const int right = std::clamp(box.Right, left, width);
      const int top = std::clamp(box.Top, 0, height);
      const int bottom = std::clamp(box.Bottom, top, height);
      const std::size_t bytes = static_cast<std::size_t>(right - left) * sizeof(TColor);
      if (bytes == 0 || bottom == top) continue;
      written_.push_back({left, top, right, bottom});
      for (int y = top; y < bottom; ++y) {
        std::memcpy(bits + static_cast<std::size_t>(y) * stride +
                        static_cast<std::size_t>(left) * sizeof(TColor),
                    frame.Row(y) + left, bytes);
      }
    }
  }

 private:
  QImage& image_;
  QSize device_;
  std::vector<TRect> written_;
};

// The widget's (logical) pixels that boxes of device pixels touch, each box widened to
// whole ones.
QRegion LogicalRegion(std::span<const TRect> boxes, qreal ratio) {
  QRegion region;
  for (const TRect& box : boxes) {
    const int left = static_cast<int>(std::floor(box.Left / ratio));
    const int top = static_cast<int>(std::floor(box.Top / ratio));
    const int right = static_cast<int>(std::ceil(box.Right / ratio));
    const int bottom = static_cast<int>(std::ceil(box.Bottom / ratio));
    region += QRect(left, top, right - left, bottom - top);
  }
  return region;
}

}  // namespace

// ---------------------------------------------------------------- the widget

class TClockWidget final : public QWidget {
 public:
  explicit TClockWidget(TQtClockWindow& window)
      : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
        window_(window) {
    // A clock must not take the keyboard from the window the user is typing in when it
    // comes up; a click on it does give it the focus, so that the window manager's
    // keys (Alt+F4) act on the clock the user clicked, not on the window behind.
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Every paint covers the whole client area: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent* event) override { window_.Paint(*this, event->region()); }

  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) {
      pressed_ = true;
      press_at_ = event->globalPosition().toPoint();
      // Qt's activation is the request a window manager grants for a click
      // (_NET_ACTIVE_WINDOW on X11).
      activateWindow();
      event->accept();
    } else if (event->button() == Qt::RightButton) {
      window_.RightPressed();
      event->accept();
    } else {
      QWidget::mousePressEvent(event);
    }
  }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (!pressed_ || !(event->buttons() & Qt::LeftButton)) {
      QWidget::mouseMoveEvent(event);
      return;
    }
    pressed_ = false;
    // The window manager's (or compositor's) own move: the window follows the pointer
    // until the button is released, as a caption drag does.
    // Trap: a system move started on the press goes on after a release that came with
    // it (a quick click, as tools make), in xfwm4 and openbox, until the next click.
    // It starts on the first motion with the button held instead, from the point
    // pressed, so the way the pointer already came is not lost.
    if (!StartSystemMoveFrom(*this, press_at_)) {
      if (QWindow* window = windowHandle()) window->startSystemMove();
    }
    event->accept();
  }

  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) pressed_ = false;
    QWidget::mouseReleaseEvent(event);
  }

  void closeEvent(QCloseEvent* event) override {
    // The shell ends the program itself; the window stays until the application goes.
    event->ignore();
    window_.CloseRequested();
  }

  void changeEvent(QEvent* event) override {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) window_.Minimized();
  }

 private:
  TQtClockWindow& window_;
  bool pressed_ = false;  // the left button went down on the face and is still down
  QPoint press_at_;       // where, on the screen
};

// ---------------------------------------------------------------- the role

TQtClockWindow::TQtClockWindow(TEventRoute& route, TQtApplication& application, TQtTray& tray)
    : route_(route), application_(application), tray_(tray), tick_(std::make_unique<QTimer>()) {
  tick_->setSingleShot(true);
  tick_->setTimerType(Qt::PreciseTimer);
  const auto tick = [this] { route_.Deliver([](TFormEvents& events) { events.OnTimer(); }); };
  QObject::connect(tick_.get(), &QTimer::timeout, tick);
  precise_tick_ = std::make_unique<TPreciseTick>(tick);
}

TQtClockWindow::~TQtClockWindow() {
  precise_tick_->Stop();
  tick_->stop();
}

void TQtClockWindow::Create(const std::string& caption, int left, int top, int clientWidth,
                            int clientHeight) {
  form_ = std::make_unique<TClockWidget>(*this);
  form_->setWindowTitle(QString::fromStdString(caption));
  form_->setWindowIcon(application_.Icon());
  form_->setFixedSize(clientWidth, clientHeight);
  form_->move(left, top);
  form_->winId();  // the native window exists from here on, as the shell expects
  attention_filter_ = KeepDemandsAttentionOff(*form_);
  full_screen_filter_ = StepAsideForFullScreen(*form_);
  cover_filter_ = WatchCovered(*form_, [this](bool covered) { CoveredChanged(covered); });
  saver_ = std::make_unique<TScreenSaverWatch>([this] { SaverChanged(); });
  RoomForFacesInFlight();
  WatchScreens();
  scale_shown_ = form_->devicePixelRatioF();
  if (QWindow* window = form_->windowHandle()) {
    QObject::connect(window, &QWindow::screenChanged, tick_.get(), [this](QScreen* screen) {
      WatchScreen(screen);
      CheckScale();
    });
    WatchScreen(window->screen());
  }
}

void TQtClockWindow::WatchScreen(QScreen* screen) {
  QObject::disconnect(screen_dpi_);
  if (screen == nullptr) return;
  // A screen's ratio follows its logical dots per inch (Xft.dpi on X11). Checked from
  // the loop: Qt emits this before every window has taken the new ratio.
  screen_dpi_ = QObject::connect(screen, &QScreen::logicalDotsPerInchChanged, tick_.get(), [this] {
    QTimer::singleShot(0, tick_.get(), [this] { CheckScale(); });
  });
}

void TQtClockWindow::CheckScale() {
  if (!form_) return;
  const double ratio = form_->devicePixelRatioF();
  if (ratio == scale_shown_) return;
  scale_shown_ = ratio;
  // Qt has already resized the native window: the logical size is fixed, so the device
  // size follows the ratio.
  route_.Deliver([](TFormEvents& events) { events.OnScaleChanged(); });
}

void TQtClockWindow::WatchScreens() {
  const auto watch = [this](QScreen* screen) {
    QObject::connect(screen, &QScreen::geometryChanged, tick_.get(), [this] { ScreensChanged(); });
    QObject::connect(screen, &QScreen::availableGeometryChanged, tick_.get(),
                     [this] { ScreensChanged(); });
  };
  for (QScreen* screen : QGuiApplication::screens()) watch(screen);
  QObject::connect(qApp, &QGuiApplication::screenAdded, tick_.get(),
                   [this, watch](QScreen* screen) {
                     watch(screen);
                     ScreensChanged();
                   });
  QObject::connect(qApp, &QGuiApplication::screenRemoved, tick_.get(),
                   [this] { ScreensChanged(); });
}

void TQtClockWindow::ScreensChanged() {
  // One look once the changes of a moment are in: a screen's size and then its work
  // area come one after the other.
  if (screens_changed_) return;
  screens_changed_ = true;
  QTimer::singleShot(0, tick_.get(), [this] {
    screens_changed_ = false;
    KeepWindowsOnScreens();
  });
}

namespace {

TRect FromQRect(const QRect& r) {
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The monitors' work areas, the primary's first.
std::vector<TRect> WorkAreas() {
  std::vector<TRect> areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary != nullptr) areas.push_back(FromQRect(primary->availableGeometry()));
  for (const QScreen* screen : QGuiApplication::screens()) {
    if (screen != primary) areas.push_back(FromQRect(screen->availableGeometry()));
  }
  return areas;
}

}  // namespace

void TQtClockWindow::KeepWindowsOnScreens() {
  // A Wayland client cannot place its windows: the compositor keeps them on screen.
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  const std::vector<TRect> areas = WorkAreas();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    // The clock, also while it is hidden in the tray (it comes back where it was), and
    // the boxes and dialogs that are open; not menus, which close on their own.
    const bool clock = window == form_.get();
    if (!clock && !(window->isVisible() && qobject_cast<QDialog*>(window) != nullptr)) continue;
    const std::optional<TPoint> place = PlaceInWorkArea(FromQRect(window->frameGeometry()), areas);
    if (place) window->move(place->X, place->Y);
  }
}

TRect TQtClockWindow::WorkArea() const {
  const std::vector<TRect> areas = WorkAreas();
  if (areas.empty()) return {};
  std::optional<std::size_t> nearest;
  if (form_ && placed_) nearest = NearestWorkArea(FromQRect(form_->frameGeometry()), areas);
  return areas[nearest.value_or(0)];
}

QWidget* TQtClockWindow::Widget() const {
  return form_.get();
}

TFormSize TQtClockWindow::Size() const {
  // No frame: the outer and the client sizes are the same, so the shell puts the
  // circle on the client area's centre with no offset.
  if (!form_) return {};
  return {form_->width(), form_->height(), form_->width(), form_->height()};
}

TFormSize TQtClockWindow::DeviceSize() const {
  if (!form_) return {};
  const QSize size = DeviceSizeOf(*form_);
  return {size.width(), size.height(), size.width(), size.height()};
}

double TQtClockWindow::Scale() const {
  if (form_) return form_->devicePixelRatioF();
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->devicePixelRatio() : 1.0;
}

void TQtClockWindow::SetEllipticRegion(const TRect& box) {
  if (!form_) return;
  const QSize device = DeviceSizeOf(*form_);
  const std::vector<TMaskSpan> spans = EllipseMaskSpans(box, device.width(), device.height());
  // A box that covers no pixel keeps the whole rectangle, as a region that cannot be
  // made does.
  if (spans.empty()) return;
  // On X11 the shape goes to the server in device pixels (see SetDeviceShape).
  if (SetDeviceShape(*form_, spans)) return;
  // Elsewhere Qt's mask, in logical pixels: each span widened to whole logical pixels.
  const qreal ratio = form_->devicePixelRatioF();
  QRegion region;
  for (const TMaskSpan& span : spans) {
    const int y = static_cast<int>(std::floor(span.Y / ratio));
    const int left = static_cast<int>(std::floor(span.Left / ratio));
    const int right = static_cast<int>(std::ceil(span.Right / ratio));
    region += QRect(left, y, right - left, 1);
  }
  // Trap: setMask with an empty region removes the mask.
  if (!region.isEmpty()) form_->setMask(region);
}

void TQtClockWindow::Move(int left, int top) {
  if (!form_) return;
  if (!placed_) {
    // The first place is the shell's centre of the whole desktop. On monitors side by
    // side that centre is on a seam, and the clock would be cut in two by it: it goes
    // to the middle of the primary monitor instead.
    placed_ = true;
    const TPoint place = FirstPlace(
        {left, top, left + form_->frameGeometry().width(), top + form_->frameGeometry().height()},
        WorkAreas());
    left = place.X;
    top = place.Y;
  }
  form_->move(left, top);
}

void TQtClockWindow::Show() {
  if (!form_) return;
  // Trap: taking the minimised state off a hidden window maps it at once (Qt's xcb
  // backend undoes a minimise with a map), before show() writes the "above" state; the
  // window manager then takes the window in without it and lets other windows cover
  // the clock. So every state goes on while the window is still withdrawn.
  if (!form_->isVisible()) MarkWindowStates(*form_);
  // A window the window manager minimised comes back in its normal state.
  if (form_->isMinimized()) form_->setWindowState(form_->windowState() & ~Qt::WindowMinimized);
  if (!form_->isVisible()) {
    form_->show();
    // Follows the map on the same connection, so the window manager has taken the
    // window in by the time it reads the request.
    AskForEveryWorkspace(*form_);
  } else if (QWindow* window = form_->windowHandle(); window != nullptr && !window->isExposed()) {
    // Shown as far as Qt knows, yet off the screen: unmapped by the window manager's
    // show desktop, or on another workspace. An activation request is what window
    // managers grant for that: it ends show-desktop mode (openbox, xfwm4) and brings
    // the window to the current workspace.
    RequestActivation(*form_);
  }
  form_->raise();
}

void TQtClockWindow::Hide() {
  if (form_) form_->hide();
}

bool TQtClockWindow::Visible() const {
  return form_ && form_->isVisible() && !form_->isMinimized();
}

bool TQtClockWindow::Seen() const {
  return Visible() && !covered_ && !(saver_ && saver_->Active());
}

void TQtClockWindow::CoveredChanged(bool covered) {
  if (covered == covered_) return;
  covered_ = covered;
  // Trap: the X server's exposures of the part now uncovered make Qt copy its backing
  // store, which still holds the face of the last tick painted, before the covered
  // stretch. The whole face is composed afresh instead, from the current time.
  if (!covered && Seen()) form_->update();
}

void TQtClockWindow::SaverChanged() {
  // Under a saver that has ended the screen may show what the X server or a compositor
  // kept of the clock: the whole face, composed afresh.
  if (!saver_->Active() && Seen()) form_->update();
}

TColor TQtClockWindow::Color() const {
  return FromQColor(form_ ? form_->palette().color(QPalette::Window)
                          : QGuiApplication::palette().color(QPalette::Window));
}

void TQtClockWindow::Repaint() {
  // repaint(), not update(): the face is recomposed before this returns.
  if (Visible()) form_->repaint();
}

void TQtClockWindow::RepaintArea(std::span<const TRect> changed) {
  if (!Visible() || changed.empty()) return;
  // Painted before this returns, as with repaint() (not update()).
  const QRegion region = LogicalRegion(changed, form_->devicePixelRatioF());
  if (!PaintIntoStore(changed, region)) form_->repaint(region);
}

bool TQtClockWindow::PaintIntoStore(std::span<const TRect> asked, const QRegion& region) {
  TFormEvents* events = route_.Events();
  QWindow* window = form_->windowHandle();
  QBackingStore* store = form_->backingStore();
  if (events == nullptr || window == nullptr || window->handle() == nullptr || store == nullptr ||
      store->size() != form_->size()) {
    return false;
  }
  // An update Qt still has waiting (the window shown or uncovered, its dial drawn anew)
  // is painted first, as repaint() would, so the boxes go up over a whole face.
  QCoreApplication::sendPostedEvents(form_.get(), QEvent::UpdateRequest);
  store->beginPaint(region);
  QPaintDevice* device = store->paintDevice();
  // Trap: Qt keeps an opaque window's store as ARGB32_Premultiplied, not RGB32, for its
  // own drawing's sake: the frame's opaque 0xFFRRGGBB pixels are the same in both. Any
  // other (swapped red and blue, another depth) is left to Qt's paint, which converts.
  QImage* image = device != nullptr && device->devType() == QInternal::Image
                      ? static_cast<QImage*>(device)
                      : nullptr;
  const QSize size = DeviceSizeOf(*form_);
  const bool plain = image != nullptr &&
                     (image->format() == QImage::Format_RGB32 ||
                      image->format() == QImage::Format_ARGB32_Premultiplied) &&
                     image->width() >= size.width() && image->height() >= size.height();
  if (!plain) {
    store->endPaint();
    return false;
  }
  TStorePaintTarget target(*image, size);
  events->OnPaint(target);
  store->endPaint();
  // What the shell presented beyond the boxes asked for (a face composed afresh) goes
  // up too; the boxes asked for are already the region.
  const std::vector<TRect>& written = target.Written();
  const bool as_asked = std::equal(written.begin(), written.end(), asked.begin(), asked.end());
  store->flush(as_asked ? region : region | LogicalRegion(written, form_->devicePixelRatioF()),
               window);
  return true;
}

void TQtClockWindow::Invalidate() {
  if (form_) form_->update();
}

TPoint TQtClockWindow::VirtualDesktopSize() const {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {};
  const QRect all = screen->virtualGeometry();
  return {all.width(), all.height()};
}

void TQtClockWindow::ArmTimer(std::uint32_t delayUs) {
  // One shot, re-armed by each tick from the clock's reading, so a late tick never
  // piles up behind another.
  if (precise_tick_->Start(delayUs)) {
    tick_->stop();
    return;
  }
  // Without a timerfd, Qt's precise timer: the coarse kind may move a 1 s timeout by up
  // to 5 % and show a second twice or skip one. Qt 6.4 takes whole milliseconds:
  // rounded up, it fires within a millisecond after the boundary, never before.
  precise_tick_->Stop();
  const std::uint32_t ms = delayUs / 1000U + (delayUs % 1000U != 0 ? 1U : 0U);
  tick_->start(static_cast<int>(std::min(ms, 24U * 60U * 60U * 1000U)));
  if (!tick_->isActive()) throw EVelmoraError("Not enough timers available");
}

void TQtClockWindow::Paint(QWidget& widget, const QRegion& region) noexcept {
  // The shell composes, presents and reports its own failures: nothing of a paint
  // can throw into Qt's paint event.
  TFormEvents* events = route_.Events();
  if (events == nullptr) return;
  // A ratio that changed without a signal Qt 6.4 gives (a widget has no event for it
  // yet): the shell hears of it right after this paint.
  if (widget.devicePixelRatioF() != scale_shown_) {
    QTimer::singleShot(0, tick_.get(), [this] { CheckScale(); });
  }
  TWidgetPaintTarget target(widget, region);
  events->OnPaint(target);
}

void TQtClockWindow::RightPressed() {
  // Without a tray the face itself is the way to the menu; with one, the face keeps
  // to its one job (a press moves it).
  if (tray_.Shown() || route_.Events() == nullptr) return;
  tray_.QueueClick();
}

void TQtClockWindow::CloseRequested() {
  route_.Deliver([](TFormEvents& events) { events.OnClose(); });
}

void TQtClockWindow::Minimized() {
  // Later, from the loop: the window manager is still in the middle of its change.
  QTimer::singleShot(0, tick_.get(), [this] { application_.Minimize(); });
}

}  // namespace velmora::qt
