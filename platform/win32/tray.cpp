#include "platform/win32/tray.h"

#include <shellapi.h>

#include <algorithm>

#include "platform/win32/handle_cast.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/text.h"
#include "platform/win32/tray_double_click.h"

namespace velmora::win32 {

TWin32Tray::TWin32Tray() {
  // Explorer broadcasts this message to every top-level window when it builds a new
  // taskbar; tray icons must then be added again.
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
}

bool TWin32Tray::NotifyIcon(TNotifyAction action, const TNotifyIconData& data) {
  // The shell fills the first version of the record (cbSize 88: a 64-byte tip). The
  // wide record's first version is NOTIFYICONDATAW_V1_SIZE, and only its fields are
  // set here; the tip text is converted from UTF-8 so it shows on any code page.
  NOTIFYICONDATAW nid{};
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = AsHwnd(data.hWnd);
  nid.uID = data.uID;
  nid.uFlags = data.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
  nid.uCallbackMessage = data.uCallbackMessage;
  nid.hIcon = reinterpret_cast<HICON>(data.hIcon);
  const auto end = std::find(data.szTip.begin(), data.szTip.end(), '\0');
  std::wstring tip = Utf8ToWide(std::string(data.szTip.begin(), end));
  tip.resize(std::min<std::size_t>(tip.size(), 63));
  std::copy(tip.begin(), tip.end(), nid.szTip);
  const DWORD message = action == TNotifyAction::Add      ? NIM_ADD
                        : action == TNotifyAction::Modify ? NIM_MODIFY
                                                          : NIM_DELETE;
  return Shell_NotifyIconW(message, &nid) != FALSE;
}

TPoint TWin32Tray::CursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

namespace {

// Whether the foreground, after a menu ended with no press or key of the user's, is
// where no other program claimed it: the window the tray press at `at` fell on (where
// a tray that is a window of its own sends it), the desktop, none, or a window of this
// program's own.
bool ForegroundUnclaimed(TPoint at) {
  HWND foreground = GetForegroundWindow();
  if (foreground == nullptr || foreground == GetDesktopWindow()) return true;
  DWORD process = 0;
  GetWindowThreadProcessId(foreground, &process);
  if (process == GetCurrentProcessId()) return true;
  HWND pressed = WindowFromPoint(POINT{at.X, at.Y});
  return pressed != nullptr && GetAncestor(pressed, GA_ROOT) == foreground;
}

// Handles the thread's messages until the double-click time since `opened` is over or
// `watch` has seen the tray's next press; false when the program is to end.
bool WaitOutDoubleClick(const TTrayDoubleClick& watch, DWORD opened) {
  while (watch.EndedUnasked()) {
    const DWORD elapsed = GetTickCount() - opened;
    const DWORD limit = GetDoubleClickTime();
    if (elapsed >= limit) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, limit - elapsed, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // Left for the main loop, which ends the program on it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

}  // namespace

void TWin32Tray::PopupMenu(HWND owner, const std::vector<std::string>& captions, TPoint at) {
  const TOwnedMenu menu(CreatePopupMenu());
  if (!menu) return;
  for (std::size_t i = 0; i < captions.size(); ++i) {
    AppendMenuW(menu.Get(), MF_STRING, kFirstMenuCommand + i, Utf8ToWide(captions[i]).c_str());
  }
  menu_items_ = static_cast<int>(captions.size());
  bool double_clicked = false;
  constexpr int kMostOpenings = 3;
  for (int attempt = 1;; ++attempt) {
    TTrayDoubleClick watch(at);
    const DWORD opened = GetTickCount();
    // Without TPM_RETURNCMD the chosen item arrives as a WM_COMMAND posted to the
    // owner, handled after this returns: a separate event, as the shell expects.
    TrackPopupMenu(menu.Get(), TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON, at.X, at.Y, 0,
                   owner, nullptr);
    // Trap (a tray that is a window of its own, as Wine's under a window manager):
    // the press that opened the menu also makes the window manager focus the tray's
    // window, and that focus can arrive after the menu opened; the menu then closes
    // at once, unasked, and the click seems lost. It opens again when the click has
    // not become a double click by the end of the double-click time. Trap (Wine, a
    // busy machine): a focus change still on its way can end the menu opened again as
    // well, so it may open a third time, never more. Only when no other program
    // claimed the foreground: one that came to the front keeps it.
    const bool lost_at_once = attempt < kMostOpenings && watch.EndedUnasked() &&
                              ForegroundUnclaimed(at) &&
                              GetTickCount() - opened < GetDoubleClickTime();
    const bool reopen = lost_at_once && WaitOutDoubleClick(watch, opened) && watch.EndedUnasked();
    double_clicked = watch.DoubleClicked();
    if (!reopen) break;
    SetForegroundWindow(owner);
  }
  // Trap (tray menus): without a message to the owner after TrackPopupMenu, the
  // next time the menu opens from the tray it may close at once.
  PostMessageW(owner, WM_NULL, 0, 0);
  // The notification the menu's loop kept from the shell, handled as the shell's own.
  if (double_clicked) PostMessageW(owner, kTrayCallbackMessage, TrayIconId, WM_LBUTTONDBLCLK);
}

std::optional<int> TWin32Tray::MenuItem(WPARAM wParam, LPARAM lParam) const {
  const UINT id = LOWORD(wParam);
  if (HIWORD(wParam) == 0 && lParam == 0 && id >= kFirstMenuCommand &&
      id < kFirstMenuCommand + static_cast<UINT>(menu_items_)) {
    return static_cast<int>(id - kFirstMenuCommand);
  }
  return std::nullopt;
}

}  // namespace velmora::win32
