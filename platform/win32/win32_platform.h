// The real Windows implementation of IPlatform, composed of one piece per role: the
// application window and single instance, the clock window with its timer and paint,
// the tray icon with its menu, and the boxes and dialogs.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "platform/error_reporter.h"
#include "platform/platform.h"
#include "platform/win32/application.h"
#include "platform/win32/clock_window.h"
#include "platform/win32/dialogs.h"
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
  void KeepOffTaskbar() override { application_.MakeToolWindow(); }
  void ShowApplication() override { application_.Show(SW_SHOWNORMAL); }
  void HideApplication() override { application_.Show(SW_HIDE); }
  bool StartsMinimised() const override {
    return application_.StartupShowCommand() == SW_SHOWMINNOACTIVE;
  }
  void MinimizeApplication() override { application_.Minimize(); }
  void RunMessageLoop() override { application_.RunMessageLoop(); }
  void ProcessMessages() override { application_.ProcessMessages(); }
  void Terminate() override { application_.Terminate(); }

  bool AnotherInstanceRunning(const std::string& name) override {
    return application_.AnotherInstanceRunning(name);
  }

  // ---- IPlatform: the clock window
  void CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                  int clientWidth, int clientHeight) override;
  TFormSize FormSize() const override { return clock_window_.Size(); }
  // Aware of each monitor's scale, the window's coordinates are device pixels.
  TFormSize FormDeviceSize() const override { return clock_window_.Size(); }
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
  TPoint VirtualDesktopSize() const override;

  void ArmTimer(std::uint32_t delayUs) override { clock_window_.ArmTimer(delayUs); }

  // ---- IPlatform: tray and menu
  bool ShowTrayIcon(const std::string& tip) override { return tray_.Show(tip); }
  void RemoveTrayIcon() override { tray_.Remove(); }
  TPoint CursorPos() const override { return tray_.CursorPos(); }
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

  // Declared in the order they are built; the clock window goes before the
  // application window that owns it.
  TWin32Application application_;
  TWin32Tray tray_;
  TWin32ClockWindow clock_window_;
  TWin32Dialogs dialogs_;
};

}  // namespace velmora::win32
