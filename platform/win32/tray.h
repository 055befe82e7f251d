// The tray icon and its popup menu on Win32. The icon's messages and the menu's
// commands arrive at the clock window, whose procedure asks this piece about them.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/win32/tray_record.h"

namespace velmora::win32 {

inline constexpr UINT kTrayCallbackMessage = TrayCallbackMessage;  // WM_USER + 1
inline constexpr UINT kFirstMenuCommand = 1000;  // item i of the popup menu is 1000 + i

class TWin32Tray {
 public:
  TWin32Tray();

  // The window the icon's notices go to, and the icon's picture (the small one: the
  // notification area shows small icons, and handed the large image the shell would
  // shrink it to a blur instead of using the image drawn for that size).
  void SetOwner(HWND owner, HICON icon);
  // Adds the icon with `tip`, or finds it there: true when the shell has it afterwards.
  bool Show(const std::string& tip);
  void Remove();
  // Where the menu opens: the pointer, or the icon while a keyboard request is
  // handled (SetMenuAnchor).
  TPoint CursorPos() const;
  // The icon's place the shell reported with a keyboard request, until reset.
  void SetMenuAnchor(std::optional<TPoint> at) { menu_anchor_ = at; }
  // The menu's commands go to the owner as WM_COMMAND.
  void PopupMenu(const std::vector<std::string>& captions, TPoint at);

  // True for the message the desktop shell sends when it builds a new taskbar.
  bool IsTaskbarCreated(UINT msg) const { return taskbar_created_ != 0 && msg == taskbar_created_; }
  // The item index a WM_COMMAND names, when it comes from the last popup menu.
  std::optional<int> MenuItem(WPARAM wParam, LPARAM lParam) const;
  // The icon's callback taken apart, in the encoding the shell agreed to use.
  TTrayCallback Decode(WPARAM wParam, LPARAM lParam) const {
    return DecodeTrayCallback(version4_, wParam, lParam);
  }

 private:
  bool Notify(DWORD message);
  // Asks the shell for version 4's callbacks; the icon keeps the first version's
  // when it refuses.
  void SetVersion();
  // Posts the owner `event` as the shell would.
  void PostNotice(std::uint32_t event) const;

  UINT taskbar_created_ = 0;
  int menu_items_ = 0;
  HWND owner_ = nullptr;
  HICON icon_ = nullptr;
  bool version4_ = false;
  std::optional<TPoint> menu_anchor_;
  // The record the shell knows the icon by.
  NOTIFYICONDATAW TrayIconData{};
};

}  // namespace velmora::win32
