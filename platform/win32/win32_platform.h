// The real Windows implementation of IPlatform: the hidden application window, the
// round clock window, its timer, the tray icon, the popup menu and the modal boxes.
#pragma once

#include "platform/win32/windows_api.h"

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/win32/window.h"

namespace velmora::win32 {

// Typed constants for the messages and ids this backend defines or listens for.
inline constexpr UINT kTrayCallbackMessage = TrayCallbackMessage;  // WM_USER + 1
inline constexpr UINT_PTR kClockTimerId = 1;
inline constexpr UINT kFirstMenuCommand = 1000;  // item i of the popup menu is 1000 + i
inline constexpr DWORD kFormStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
inline constexpr DWORD kFormExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST;
inline constexpr DWORD kApplicationStyle = WS_POPUP | WS_SYSMENU | WS_MINIMIZEBOX;
inline constexpr DWORD kMutexAlreadyExists = ERROR_ALREADY_EXISTS;  // 183
inline constexpr wchar_t kApplicationClassName[] = L"VelmoraApplication";
inline constexpr wchar_t kFormClassName[] = L"VelmoraClock";

class TWin32Platform final : public IPlatform {
 public:
  // Registers the window classes and creates the hidden application window.
  TWin32Platform();
  ~TWin32Platform() override;
  TWin32Platform(const TWin32Platform&) = delete;
  TWin32Platform& operator=(const TWin32Platform&) = delete;

  // ---- IPlatform: application object
  void SetApplicationTitle(const std::string& title) override;
  std::string ApplicationTitle() const override { return title_; }
  THandle ApplicationHandle() const override;
  THandle ApplicationIcon() const override;
  void MakeApplicationToolWindow() override;
  void ShowApplicationWindow(int showCommand) override;
  int StartupShowCommand() const override;
  void MinimizeApplication() override;
  void RunMessageLoop() override;
  void ProcessMessages() override;
  void Terminate() override;

  bool CreateInstanceMutex(const std::string& name) override;

  // ---- IPlatform: the clock window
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

  // ---- IPlatform: tray and menu
  bool NotifyIcon(TNotifyAction action, const TNotifyIconData& data) override;
  TPoint CursorPos() const override;
  void SetForegroundForm() override;
  void PopupMenu(const std::vector<std::string>& captions, TPoint at) override;

  // ---- IPlatform: boxes and dialogs
  void ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  bool ExecuteColorDialog(TColorDialogState& state) override;
  bool ExecuteOpenPictureDialog(TOpenPictureDialogState& state) override;
  bool BringOpenDialogToFront() override;

  // Window procedures, reached through the routing wrapper.
  LRESULT ApplicationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  void ReportEscapedError(const std::string& text) noexcept;

 private:
  void Paint(HWND hwnd);
  bool IsMinimizeCommand(WPARAM wParam) const { return (wParam & 0xFFF0) == SC_MINIMIZE; }

  HINSTANCE instance_;
  HICON icon_ = nullptr;
  HICON small_icon_ = nullptr;
  std::unique_ptr<TWindowClass> application_class_;
  std::unique_ptr<TWindowClass> form_class_;
  TMethodTarget<TWin32Platform, &TWin32Platform::ApplicationProc> application_target_{*this};
  TMethodTarget<TWin32Platform, &TWin32Platform::FormProc> form_target_{*this};
  HWND application_ = nullptr;
  HWND form_ = nullptr;
  TFormEvents* events_ = nullptr;
  std::string title_;
  HANDLE mutex_ = nullptr;  // never closed: the process's end releases it
  UINT taskbar_created_ = 0;
  int menu_items_ = 0;
  bool paint_error_open_ = false;
};

}  // namespace velmora::win32
