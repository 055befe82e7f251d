// A double click on the tray icon while the menu its first press opened is up. The
// menu's own loop takes the second press (it captures the mouse), so the shell never
// sends the double-click notification: this watches that loop for the press instead.
#pragma once

#include "platform/win32/windows_api.h"

#include "core/types.h"

namespace velmora::win32 {

class TTrayDoubleClick {
 public:
  // Watches the menu loop that runs on this thread while the object lives; the menu
  // was opened by a press at `openedAt` (screen) just now.
  explicit TTrayDoubleClick(TPoint openedAt);
  ~TTrayDoubleClick();
  TTrayDoubleClick(const TTrayDoubleClick&) = delete;
  TTrayDoubleClick& operator=(const TTrayDoubleClick&) = delete;

  // A second press came within the system's double-click time and distance, and the
  // menu was closed for it.
  bool DoubleClicked() const { return double_clicked_; }

  // The menu ended with no press or key of the user's in its loop and not closed by
  // this watcher: something else took the foreground from it.
  bool EndedUnasked() const { return !user_acted_ && !closed_here_; }

  // A tray callback that arrives while a watched menu is up, which happens when the
  // second press reached the icon before the menu took the mouse. True when it was
  // taken here: the menu is closed, and the shell must not open another on top.
  // `owner` is the window the menu belongs to.
  static bool TakeTrayCallback(UINT mouseCode, HWND owner);
  // A menu opened from the icon is up on this thread.
  static bool MenuUp();

 private:
  static LRESULT CALLBACK MenuFilter(int code, WPARAM wParam, LPARAM lParam);
  bool IsSecondPress(DWORD time, POINT at) const;
  void CloseForDoubleClick();
  // Ends the menu from its own loop.
  void CloseSoon(HWND owner);

  TPoint opened_at_;
  DWORD opened_tick_;
  HHOOK hook_ = nullptr;
  bool double_clicked_ = false;
  bool close_pending_ = false;
  bool closed_here_ = false;
  bool user_acted_ = false;
  TTrayDoubleClick* outer_ = nullptr;
};

}  // namespace velmora::win32
