// The Linux implementation of IPlatform on Qt 6 Widgets: the application and its
// single-instance lock, the round clock window and its timer, the tray icon and its
// menu, the boxes and dialogs. One file per role implements the matching part.
#pragma once

#include <QDBusServiceWatcher>
#include <QElapsedTimer>
#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/bitmap.h"
#include "core/error.h"
#include "platform/platform.h"
#include "platform/qt/instance_lock.h"

class QMenu;
class QWidget;

namespace velmora::qt {

class TClockWidget;
class TQtPlatform;

// Watches the press that closes the menu an icon click opened: with the menu up, the
// second press of a double click on an XEmbed icon lands on the menu, not on the icon.
class TMenuPressFilter final : public QObject {
 public:
  explicit TMenuPressFilter(TQtPlatform& platform) : platform_(platform) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TQtPlatform& platform_;
};

// How often the clock looks for a tray while it has none to put its icon in.
inline constexpr int kTrayPollMs = 3000;
// Every how many ticks the clock looks whether its XEmbed tray is still there.
inline constexpr int kTrayCheckTicks = 3;

class TQtPlatform final : public IPlatform {
 public:
  // Needs the QApplication to exist already.
  TQtPlatform();
  ~TQtPlatform() override;
  TQtPlatform(const TQtPlatform&) = delete;
  TQtPlatform& operator=(const TQtPlatform&) = delete;

  // ---- IPlatform: application object (application.cpp)
  void SetApplicationTitle(const std::string& title) override;
  std::string ApplicationTitle() const override { return title_; }
  THandle ApplicationHandle() const override { return 0; }  // no application window
  THandle ApplicationIcon() const override;
  void MakeApplicationToolWindow() override {}  // the clock window is a tool window itself
  void ShowApplicationWindow(int showCommand) override;
  int StartupShowCommand() const override { return SW_SHOWNORMAL_CMD; }
  void MinimizeApplication() override;
  void RunMessageLoop() override;
  void ProcessMessages() override;
  void Terminate() override;
  bool CreateInstanceMutex(const std::string& name) override;

  // ---- IPlatform: the clock window and its timer (clock_window.cpp)
  void CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                  int clientWidth, int clientHeight) override;
  THandle FormHandle() const override;
  TFormSize FormSize() const override;
  void SetFormEllipticRegion(const TRect& box) override;
  TPoint FormPosition() const override;
  void MoveForm(int left, int top) override;
  void ShowForm() override;
  void HideForm() override;
  bool FormVisible() const override;
  void RepaintForm() override;
  void InvalidateForm() override;
  TPoint VirtualDesktopSize() const override;
  void ArmTimer(unsigned delayMs) override;

  // ---- IPlatform: tray and menu (tray.cpp)
  bool NotifyIcon(TNotifyAction action, const TNotifyIconData& data) override;
  TPoint CursorPos() const override;
  void SetForegroundForm() override {}  // a Qt menu grabs the pointer: no focus to take
  void SetTrayMenu(const std::vector<std::string>& captions) override;
  void PopupMenu(const std::vector<std::string>& captions, TPoint at) override;

  // ---- IPlatform: boxes and dialogs (dialogs.cpp)
  void ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  bool ExecuteColorDialog(TColorDialogState& state) override;
  bool ExecuteOpenPictureDialog(TOpenPictureDialogState& state) override;
  // Raises the open box or dialog, if any; true when there was one.
  bool BringOpenDialogToFront() override;

  // ---- what the clock window reports (clock_window.cpp)
  void FacePaint(QWidget& widget);
  void FaceRightPressed();
  void FaceCloseRequested();
  void FaceMinimized();

  // ---- what the tray reports (tray.cpp)
  // A press on the icon, or one that closes the menu a press on it opened: true when
  // it is the second press of a double click, which closes that menu and shows the
  // clock.
  bool TraySecondPress(QPoint at);

 private:
  // Runs one event of the shell's; whatever escapes it is reported in the error box.
  template <class F>
  void Dispatch(F&& f);
  enum class TTrayKind { None, StatusNotifier, XEmbed };
  void QueueTrayCallback(std::uint32_t code);
  void TrayActivated(QSystemTrayIcon::ActivationReason reason);
  void TrayFirstPress(QPoint at);
  void HostMenuShown();
  TTrayKind TrayNow() const;
  void WatchTray();
  void CheckTrayStillThere();
  void TrayGone();
  void LookForTray();
  void BuildMenu(const std::vector<std::string>& captions);
  bool TrayShown() const;
  QWidget* DialogParent() const;
  void WatchScreens();
  void ScreensChanged();
  void KeepWindowsOnScreens();
  void RunErrorBox(const std::string& text);

  friend class TModalGuard;

  std::string title_;
  TInstanceLock lock_;
  TFormEvents* events_ = nullptr;
  std::unique_ptr<TClockWidget> form_;
  QTimer tick_;
  QTimer tray_poll_;
  QIcon icon_;
  TBitmap face_surface_;  // kept from one paint to the next
  std::unique_ptr<QMenu> menu_;
  std::vector<std::string> menu_captions_;
  std::unique_ptr<QSystemTrayIcon> tray_;
  TTrayKind tray_kind_ = TTrayKind::None;  // the protocol Qt chose for the icon
  bool tray_present_ = false;              // the icon is in a tray that is there
  int ticks_since_tray_check_ = 0;
  std::unique_ptr<QDBusServiceWatcher> tray_watcher_;
  std::unique_ptr<TMenuPressFilter> menu_press_filter_;
  QElapsedTimer first_press_;  // the first press of a possible double click on the icon
  QPoint first_press_at_;
  QElapsedTimer after_double_;  // the double click just handled
  bool own_menu_open_ = false;  // the menu is up on the screen as the clock's own popup
  std::string tray_tip_;
  QPointer<QWidget> modal_;  // the innermost box or dialog that is open
  bool minimized_ = false;
  bool terminated_ = false;
  bool painting_ = false;
  bool paint_error_open_ = false;
  bool screens_changed_ = false;  // a look at the windows' places is queued
};

// Marks `widget` as the open box or dialog while it lives, so a tray click raises it
// rather than starting a second one.
class TModalGuard {
 public:
  TModalGuard(TQtPlatform& platform, QWidget& widget);
  ~TModalGuard();
  TModalGuard(const TModalGuard&) = delete;
  TModalGuard& operator=(const TModalGuard&) = delete;

 private:
  TQtPlatform& platform_;
  QPointer<QWidget> outer_;
};

template <class F>
void TQtPlatform::Dispatch(F&& f) {
  // Trap: an exception must not unwind through Qt's event dispatch (Qt is not
  // exception-safe there and the program would end).
  try {
    std::forward<F>(f)();
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorBoxText(e.what()));
  } catch (...) {
    ShowErrorBox("Unknown error.");
  }
}

}  // namespace velmora::qt
