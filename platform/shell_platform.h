// The interface the shell is written against: application object, the clock window,
// timer, tray icon, popup menu, boxes and dialogs. platform/win32 implements it for
// real; the tests have a recording fake. Text is UTF-8 throughout; a backend converts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/bitmap.h"
#include "platform/types.h"

namespace velmora {

// An opaque window or icon handle, as the system gives it.
using THandle = std::uintptr_t;

// Show commands, with the values Windows gives them.
inline constexpr int SW_HIDE_CMD = 0;
inline constexpr int SW_SHOWNORMAL_CMD = 1;
inline constexpr int SW_SHOWMINNOACTIVE_CMD = 7;

// Mouse codes the tray reports in the callback's lParam.
inline constexpr std::uint32_t TrayLButtonDown = 0x201;
inline constexpr std::uint32_t TrayLButtonDblClk = 0x203;

inline constexpr std::uint32_t TrayIconId = 100;
inline constexpr std::uint32_t TrayCallbackMessage = 1025;  // WM_USER + 1

inline constexpr std::uint32_t NIF_MESSAGE_FLAG = 1;
inline constexpr std::uint32_t NIF_ICON_FLAG = 2;
inline constexpr std::uint32_t NIF_TIP_FLAG = 4;

// The tray record as the shell fills it; a backend copies it into the system's own.
struct TNotifyIconData {
  std::uint32_t cbSize = 88;  // the first version's size: a 64-byte tip
  THandle hWnd = 0;
  std::uint32_t uID = 0;
  std::uint32_t uFlags = 0;
  std::uint32_t uCallbackMessage = 0;
  THandle hIcon = 0;
  std::array<char, 64> szTip{};  // zero-terminated, at most 63 bytes of text
};

enum class TNotifyAction { Add, Delete };

// Outer and client sizes of the clock window, frame and caption included in the outer.
struct TFormSize {
  int Width = 0;
  int Height = 0;
  int ClientWidth = 0;
  int ClientHeight = 0;
};

// What a colour dialog remembers between openings.
struct TColorDialogState {
  TColor Color = clBlack;
  // Unset slots are white, as the system dialog shows them.
  std::array<TColor, 16> CustomColors{clWhite, clWhite, clWhite, clWhite, clWhite, clWhite,
                                      clWhite, clWhite, clWhite, clWhite, clWhite, clWhite,
                                      clWhite, clWhite, clWhite, clWhite};
};

// What the picture dialog remembers between openings.
struct TOpenPictureDialogState {
  std::string FileName;  // full path after a confirm
  int FilterIndex = 1;   // 1-based, as the filter list counts
  std::string Filter;    // "name|pattern|name|pattern..."
};

// The clock window's side of the conversation: the backend calls these from its
// message dispatch. Errors thrown out of them are the caller's to report.
class TFormEvents {
 public:
  virtual ~TFormEvents() = default;
  // Compose the client area into `surface` (client-sized, pre-filled with the
  // window's background colour).
  virtual void OnPaint(TBitmap& surface) = 0;
  virtual void OnTimer() = 0;
  virtual void OnTrayCallback(std::uint32_t wParam, std::uint32_t lParam) = 0;
  // The menu has closed and item `index` (0-based) was chosen.
  virtual void OnMenuCommand(int index) = 0;
  // The window was asked to close (close command, Alt+F4, WM_CLOSE from outside).
  virtual void OnClose() = 0;
  // The application has just been minimised.
  virtual void OnMinimize() = 0;
  // The desktop shell created its taskbar anew (Explorer restarted).
  virtual void OnTaskbarCreated() = 0;
};

class IPlatform {
 public:
  virtual ~IPlatform() = default;

  // ---- application object
  virtual void SetApplicationTitle(const std::string& title) = 0;
  virtual std::string ApplicationTitle() const = 0;
  virtual THandle ApplicationHandle() const = 0;
  virtual THandle ApplicationIcon() const = 0;
  // Replaces the application window's extended style with exactly WS_EX_TOOLWINDOW.
  virtual void MakeApplicationToolWindow() = 0;
  // ShowWindow on the application window (SW_HIDE_CMD / SW_SHOWNORMAL_CMD).
  virtual void ShowApplicationWindow(int showCommand) = 0;
  // The show state the process was started with (SW_SHOWMINNOACTIVE_CMD and so on).
  virtual int StartupShowCommand() const = 0;
  // Minimises the application unless it already is, then raises OnMinimize.
  virtual void MinimizeApplication() = 0;
  // Runs until Terminate; reports errors escaping the events in the error box.
  virtual void RunMessageLoop() = 0;
  virtual void ProcessMessages() = 0;
  virtual void Terminate() = 0;

  // ---- single instance: true when the named mutex already existed
  virtual bool CreateInstanceMutex(const std::string& name) = 0;

  // ---- the clock window
  // Creates the clock window hidden, topmost, a tool window owned by the application
  // window, with the given client size and caption. Events go to `events`.
  virtual void CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                          int clientWidth, int clientHeight) = 0;
  virtual THandle FormHandle() const = 0;
  virtual TFormSize FormSize() const = 0;
  // Region box in window coordinates (caption and frame counted in), right and bottom excluded.
  virtual void SetFormEllipticRegion(const TRect& box) = 0;
  virtual TPoint FormPosition() const = 0;
  virtual void MoveForm(int left, int top) = 0;
  // Show: visible and to the front of the topmost windows. Hide: invisible.
  virtual void ShowForm() = 0;
  virtual void HideForm() = 0;
  virtual bool FormVisible() const = 0;
  // Paints the whole client area now (OnPaint before returning) if the window is shown.
  virtual void RepaintForm() = 0;
  // Marks the client area for a paint soon.
  virtual void InvalidateForm() = 0;
  // Size of the whole virtual desktop, all monitors.
  virtual TPoint VirtualDesktopSize() const = 0;

  // ---- timer: one shot, re-armed by each tick. Throws "Not enough timers available".
  virtual void ArmTimer(unsigned delayMs) = 0;

  // ---- tray and menu
  virtual bool NotifyIcon(TNotifyAction action, const TNotifyIconData& data) = 0;
  virtual TPoint CursorPos() const = 0;
  // Brings the clock's window to the foreground so a click elsewhere closes the menu.
  virtual void SetForegroundForm() = 0;
  // Shows the menu at the screen point and returns when it has closed; the chosen
  // item then arrives as a separate OnMenuCommand.
  virtual void PopupMenu(const std::vector<std::string>& captions, TPoint at) = 0;

  // ---- boxes and dialogs (modal; the clock keeps ticking meanwhile)
  // Caption: the application title; error icon; one OK button.
  virtual void ShowErrorBox(const std::string& text) = 0;
  // Caption: the application title; no icon; one OK button; centred on the screen.
  virtual void ShowMessage(const std::string& text) = 0;
  // True when confirmed; then state.Color and state.CustomColors hold the choice.
  virtual bool ExecuteColorDialog(TColorDialogState& state) = 0;
  // True when confirmed; then state.FileName holds the full path and FilterIndex the entry.
  virtual bool ExecuteOpenPictureDialog(TOpenPictureDialogState& state) = 0;
};

}  // namespace velmora
