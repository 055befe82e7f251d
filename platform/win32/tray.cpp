#include "platform/win32/tray.h"

#include <shellapi.h>

#include <algorithm>

#include "platform/win32/owned_handle.h"
#include "platform/win32/text.h"
#include "platform/win32/tray_double_click.h"

namespace velmora::win32 {

TWin32Tray::TWin32Tray() {
  // Explorer broadcasts this message to every top-level window when it builds a new
  // taskbar; tray icons must then be added again.
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
}

void TWin32Tray::SetOwner(HWND owner, HICON icon) {
  owner_ = owner;
  icon_ = icon;
}

bool TWin32Tray::Notify(DWORD message) {
  return Shell_NotifyIconW(message, &TrayIconData) != FALSE;
}

void TWin32Tray::SetVersion() {
  // Trap: the version is the icon's, not the program's: the shell forgets it when the
  // icon goes, so it is asked for after every add.
  TrayIconData.uVersion = NOTIFYICON_VERSION_4;
  version4_ = Notify(NIM_SETVERSION);
}

bool TWin32Tray::Show(const std::string& tip) {
  // The whole record: the version is asked for in a field the first version's record
  // (NOTIFYICONDATAW_V1_SIZE) ends before. The tip is converted from UTF-8 so it shows
  // on any code page.
  TrayIconData = NOTIFYICONDATAW{};
  TrayIconData.cbSize = sizeof TrayIconData;
  TrayIconData.hWnd = owner_;
  TrayIconData.uID = TrayIconId;
  // Trap: an icon of version 4 shows its tip only when asked to (NIF_SHOWTIP); the
  // shell leaves the tip to the program's own pop-up otherwise.
  TrayIconData.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP;
  TrayIconData.uCallbackMessage = kTrayCallbackMessage;
  TrayIconData.hIcon = icon_;
  std::wstring wide = Utf8ToWide(TrayTipText(tip));
  wide.resize(std::min<std::size_t>(wide.size(), TrayTipBytes - 1));
  std::copy(wide.begin(), wide.end(), TrayIconData.szTip);
  // Trap: the shell refuses to add an icon it already has, and "TaskbarCreated" also
  // comes when the display scale changes or a remote session connects, with every
  // icon still in place. A modify succeeds only for an icon that is there.
  if (!Notify(NIM_ADD) && !Notify(NIM_MODIFY)) {
    version4_ = false;
    return false;
  }
  SetVersion();
  return true;
}

void TWin32Tray::PostNotice(std::uint32_t event) const {
  const auto [w, l] = EncodeTrayCallback(version4_, {event, TrayIconId, {}});
  PostMessageW(owner_, kTrayCallbackMessage, static_cast<WPARAM>(w), static_cast<LPARAM>(l));
}

void TWin32Tray::Remove() {
  if (TrayIconData.cbSize != 0) Notify(NIM_DELETE);
}

TPoint TWin32Tray::CursorPos() const {
  if (menu_anchor_) return *menu_anchor_;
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

void TWin32Tray::PopupMenu(const std::vector<std::string>& captions, TPoint at) {
  HWND owner = owner_;
  // Foreground first, or the menu would not close on a click elsewhere.
  SetForegroundWindow(owner);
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
  if (double_clicked) PostNotice(TrayLButtonDblClk);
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
