// The real Windows implementation of IPlatform, composed of one piece per role: the
// application window and single instance, the clock window with its timer and paint,
// the tray icon with its menu, and the boxes and dialogs.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/application.h"
#include "platform/win32/clock_window.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/error_report.h"
#include "platform/win32/tray.h"

namespace velmora::win32 {

class TWin32Platform final : public IPlatform, private TErrorReporter {
 public:
  // Registers the window classes and creates the hidden application window.
  TWin32Platform();
  ~TWin32Platform() override;
  TWin32Platform(const TWin32Platform&) = delete;
  TWin32Platform& operator=(const TWin32Platform&) = delete;

  // ---- IPlatform: application object
  void SetApplicationTitle(const std::string& title) override { application_.SetTitle(title); }
  std::string ApplicationTitle() const override { return application_.Title(); }
  THandle ApplicationHandle() const override;
  THandle ApplicationIcon() const override;
  void MakeApplicationToolWindow() override { application_.MakeToolWindow(); }
  void ShowApplicationWindow(int showCommand) override { application_.Show(showCommand); }
  int StartupShowCommand() const override { return application_.StartupShowCommand(); }
  void MinimizeApplication() override { application_.Minimize(); }
  void RunMessageLoop() override { application_.RunMessageLoop(); }
  void ProcessMessages() override { application_.ProcessMessages(); }
  void Terminate() override { application_.Terminate(); }

  bool CreateInstanceMutex(const std::string& name) override {
    return application_.CreateInstanceMutex(name);
  }

  // ---- IPlatform: the clock window
  void CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                  int clientWidth, int clientHeight) override;
  THandle FormHandle() const override;
  TFormSize FormSize() const override { return clock_window_.Size(); }
  void SetFormEllipticRegion(const TRect& box) override { clock_window_.SetEllipticRegion(box); }
  TPoint FormPosition() const override { return clock_window_.Position(); }
  void MoveForm(int left, int top) override { clock_window_.Move(left, top); }
  void ShowForm() override { clock_window_.Show(); }
  void HideForm() override { clock_window_.Hide(); }
  bool FormVisible() const override { return clock_window_.Visible(); }
  TColor FormColor() const override { return clock_window_.Color(); }
  void RepaintForm() override { clock_window_.Repaint(); }
  void InvalidateForm() override { clock_window_.Invalidate(); }
  TPoint VirtualDesktopSize() const override;

  void ArmTimer(unsigned delayMs) override { clock_window_.ArmTimer(delayMs); }

  // ---- IPlatform: tray and menu
  bool NotifyIcon(TNotifyAction action, const TNotifyIconData& data) override {
    return tray_.NotifyIcon(action, data);
  }
  TPoint CursorPos() const override { return tray_.CursorPos(); }
  void SetForegroundForm() override { clock_window_.SetForeground(); }
  void PopupMenu(const std::vector<std::string>& captions, TPoint at) override {
    tray_.PopupMenu(clock_window_.Handle(), captions, at);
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

  // Declared in the order they are built; the clock window goes before the
  // application window that owns it.
  TWin32Application application_;
  TWin32Tray tray_;
  TWin32ClockWindow clock_window_;
  TWin32Dialogs dialogs_;
};

}  // namespace velmora::win32
