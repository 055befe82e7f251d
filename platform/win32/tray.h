// The tray icon and its popup menu on Win32. The icon's messages and the menu's
// commands arrive at the clock window, whose procedure asks this piece about them.
#pragma once

#include "platform/win32/windows_api.h"

#include <optional>
#include <string>
#include <vector>

#include "platform/tray.h"

namespace velmora::win32 {

inline constexpr UINT kTrayCallbackMessage = TrayCallbackMessage;  // WM_USER + 1
inline constexpr UINT kFirstMenuCommand = 1000;  // item i of the popup menu is 1000 + i

class TWin32Tray {
 public:
  TWin32Tray();

  bool NotifyIcon(TNotifyAction action, const TNotifyIconData& data);
  TPoint CursorPos() const;
  // The menu's commands go to `owner` as WM_COMMAND.
  void PopupMenu(HWND owner, const std::vector<std::string>& captions, TPoint at);

  // True for the message the desktop shell sends when it builds a new taskbar.
  bool IsTaskbarCreated(UINT msg) const { return taskbar_created_ != 0 && msg == taskbar_created_; }
  // The item index a WM_COMMAND names, when it comes from the last popup menu.
  std::optional<int> MenuItem(WPARAM wParam, LPARAM lParam) const;

 private:
  UINT taskbar_created_ = 0;
  int menu_items_ = 0;
};

}  // namespace velmora::win32
