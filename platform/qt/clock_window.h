// The clock window and its timer on Qt: a round window, frameless, always on top,
// without a taskbar entry, taking the focus only when clicked, moved by dragging its
// face, kept on the screens when they change; ticked by a one-shot timer to the
// microsecond.
#pragma once

#include <QMetaObject>

#include <memory>
#include <span>
#include <string>

#include "platform/clock_window.h"
#include "platform/qt/event_route.h"

class QAbstractNativeEventFilter;
class QIcon;
class QRegion;
class QScreen;
class QTimer;
class QWidget;

namespace velmora::qt {

class TPreciseTick;
class TQtApplication;
class TQtTray;
class TScreenSaverWatch;
class TClockWidget;

class TQtClockWindow {
 public:
  TQtClockWindow(TEventRoute& route, TQtApplication& application, TQtTray& tray);
  ~TQtClockWindow();
  TQtClockWindow(const TQtClockWindow&) = delete;
  TQtClockWindow& operator=(const TQtClockWindow&) = delete;

  void Create(const std::string& caption, int left, int top, int clientWidth, int clientHeight);
  // The window, for the boxes and dialogs to belong to; null before Create.
  QWidget* Widget() const;
  TFormSize Size() const;
  // The size in device pixels, as Qt's backing store rounds it.
  TFormSize DeviceSize() const;
  // The window's device pixel ratio; before the window exists, the primary screen's.
  double Scale() const;
  void SetEllipticRegion(const TRect& box);
  void Move(int left, int top);
  void Show();
  void Hide();
  bool Visible() const;
  // Shown, not wholly covered as far as the X server says, and no screen saver on.
  bool Seen() const;
  TColor Color() const;
  void Repaint();
  // Paints the boxes (device pixels) now, if the window is shown.
  void RepaintArea(std::span<const TRect> changed);
  void Invalidate();
  TPoint VirtualDesktopSize() const;
  void ArmTimer(std::uint32_t delayUs);
  // The work area of the monitor the clock is on, the one its boxes and dialogs go to;
  // before the clock has its first place, the primary monitor's. In Qt's pixels.
  TRect WorkArea() const;

  // What the widget reports.
  void Paint(QWidget& widget, const QRegion& region) noexcept;
  void RightPressed();
  void CloseRequested();
  void Minimized();
  // The window may now be at another device pixel ratio (another screen, or a new
  // ratio of its own): tells the shell when it is.
  void CheckScale();

 private:
  // Follows the ratio of the screen the window is on, and of the next one.
  void WatchScreen(QScreen* screen);
  void WatchScreens();
  void ScreensChanged();
  void KeepWindowsOnScreens();
  void CoveredChanged(bool covered);
  void SaverChanged();
  // A tick's boxes painted straight into the backing store and flushed; false where
  // the store cannot take the frame as it is (Qt's paint is then the way).
  bool PaintIntoStore(std::span<const TRect> asked, const QRegion& region);

  TEventRoute& route_;
  TQtApplication& application_;
  TQtTray& tray_;
  std::unique_ptr<QTimer> tick_;  // also the context of the window's queued calls
  std::unique_ptr<TPreciseTick> precise_tick_;
  std::unique_ptr<TClockWidget> form_;
  double scale_shown_ = 0;  // the ratio the shell last heard of
  QMetaObject::Connection screen_dpi_;
  std::unique_ptr<QAbstractNativeEventFilter> attention_filter_;
  std::unique_ptr<QAbstractNativeEventFilter> full_screen_filter_;  // beneath full-screen windows
  std::unique_ptr<QAbstractNativeEventFilter> cover_filter_;
  bool covered_ = false;  // shown, and no part of it on the screen
  std::unique_ptr<TScreenSaverWatch> saver_;
  bool screens_changed_ = false;  // a look at the windows' places is queued
  bool placed_ = false;           // the shell has given the clock its first place
};

}  // namespace velmora::qt
