// The tray icon and the popup menu it opens.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"
#include "platform/handle.h"

namespace velmora {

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

// Add fails for an icon the shell already has; Modify succeeds only for an icon it
// has. Together they tell an icon that is still there from one that is gone.
enum class TNotifyAction { Add, Modify, Delete };

class ITray {
 public:
  virtual ~ITray() = default;

  // True when the shell did what was asked.
  virtual bool NotifyIcon(TNotifyAction action, const TNotifyIconData& data) = 0;
  virtual TPoint CursorPos() const = 0;
  // Brings the clock's window to the foreground so a click elsewhere closes the menu.
  virtual void SetForegroundForm() = 0;
  // Shows the menu at the screen point and returns when it has closed; the chosen
  // item then arrives as a separate OnMenuCommand.
  virtual void PopupMenu(const std::vector<std::string>& captions, TPoint at) = 0;
};

}  // namespace velmora
