// The Linux implementation of IPlatform on Qt 6 Widgets, composed of one piece per
// role: the application and its single-instance lock, the round clock window with
// its timer and paint, the tray icon with its menu, and the boxes and dialogs.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/application.h"
#include "platform/qt/clock_window.h"
#include "platform/qt/dialogs.h"
#include "platform/qt/event_route.h"
#include "platform/qt/open_dialog.h"
#include "platform/qt/tray.h"

namespace velmora::qt {

class TQtPlatform final : public IPlatform, private TErrorReporter {
 public:
  // Needs the QApplication to exist already.
  TQtPlatform();
  ~TQtPlatform() override;
  TQtPlatform(const TQtPlatform&) = delete;
  TQtPlatform& operator=(const TQtPlatform&) = delete;

  // ---- IPlatform: application object
  void SetApplicationTitle(const std::string& title) override { application_.SetTitle(title); }
  std::string ApplicationTitle() const override { return application_.Title(); }
  void KeepOffTaskbar() override {}  // the clock window keeps itself off the taskbar
  void ShowApplication() override { application_.Show(); }
  void HideApplication() override {}
  bool StartsMinimised() const override { return false; }
  void MinimizeApplication() override { application_.Minimize(); }
  void RunMessageLoop() override { application_.RunMessageLoop(); }
  void ProcessMessages() override { application_.ProcessMessages(); }
  void Terminate() override;
  bool AnotherInstanceRunning(const std::string& name) override {
    return application_.AnotherInstanceRunning(name);
  }

  // ---- IPlatform: the clock window and its timer
  void CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                  int clientWidth, int clientHeight) override;
  TFormSize FormSize() const override { return clock_window_.Size(); }
  TFormSize FormDeviceSize() const override { return clock_window_.DeviceSize(); }
  double FormScale() const override { return clock_window_.Scale(); }
  void SetFormEllipticRegion(const TRect& box) override { clock_window_.SetEllipticRegion(box); }
  void MoveForm(int left, int top) override { clock_window_.Move(left, top); }
  void ShowForm() override { clock_window_.Show(); }
  void HideForm() override { clock_window_.Hide(); }
  bool FormVisible() const override { return clock_window_.Visible(); }
  bool FormSeen() const override { return clock_window_.Seen(); }
  TColor FormColor() const override { return clock_window_.Color(); }
  void RepaintForm() override { clock_window_.Repaint(); }
  void RepaintFormArea(std::span<const TRect> changed) override {
    clock_window_.RepaintArea(changed);
  }
  void InvalidateForm() override { clock_window_.Invalidate(); }
  TPoint VirtualDesktopSize() const override { return clock_window_.VirtualDesktopSize(); }
  void ArmTimer(std::uint32_t delayUs) override { clock_window_.ArmTimer(delayUs); }

  // ---- IPlatform: tray and menu
  bool ShowTrayIcon(const std::string& tip) override { return tray_.Show(tip); }
  void RemoveTrayIcon() override { tray_.Remove(); }
  TPoint CursorPos() const override { return tray_.CursorPos(); }
  void SetTrayMenu(const std::vector<std::string>& captions) override { tray_.SetMenu(captions); }
  void PopupMenu(const std::vector<std::string>& captions, TPoint at) override {
    tray_.PopupMenu(captions, at);
  }

  // ---- IPlatform: boxes and dialogs
  void ShowErrorBox(const std::string& text) override { dialogs_.ShowErrorBox(text); }
  void ShowMessage(const std::string& text) override { dialogs_.ShowMessage(text); }
  bool ExecuteColorDialog(TColorDialogState& state) override {
    return dialogs_.ExecuteColorDialog(state);
  }
  bool ExecuteOpenPictureDialog(TOpenPictureDialogState& state) override {
    return dialogs_.ExecuteOpenPictureDialog(state);
  }
  bool BringOpenDialogToFront() override { return dialogs_.BringOpenDialogToFront(); }

 private:
  void ReportEscapedError(const std::string& text) noexcept override;

  // Declared in the order they are built; the clock window goes before the tray and
  // the application it uses.
  TEventRoute route_;
  TOpenDialog open_dialog_;
  TQtApplication application_;
  TQtTray tray_;
  TQtClockWindow clock_window_;
  TQtDialogs dialogs_;
};

}  // namespace velmora::qt
