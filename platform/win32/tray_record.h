// What the clock's tray icon is known by to the Windows shell, as plain values: one
// icon, its identifier, the message its notices come back in, the codes those carry
// and how the callback's parameters hold them, and the tip. Free of the system's
// headers, so the native tests reach it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "core/types.h"

namespace velmora::win32 {

inline constexpr std::uint32_t TrayIconId = 100;
inline constexpr std::uint32_t TrayCallbackMessage = 1025;  // WM_USER + 1

// The behaviour the icon asks the shell for (NOTIFYICON_VERSION_4): only an icon of
// this version is told of the keyboard (Win+B, the arrows, Enter, Space, Shift+F10).
inline constexpr std::uint32_t TrayVersion = 4;

// The events the shell reports in the callback.
inline constexpr std::uint32_t TrayMouseMove = 0x200;      // WM_MOUSEMOVE
inline constexpr std::uint32_t TrayLButtonDown = 0x201;    // WM_LBUTTONDOWN
inline constexpr std::uint32_t TrayLButtonUp = 0x202;      // WM_LBUTTONUP
inline constexpr std::uint32_t TrayLButtonDblClk = 0x203;  // WM_LBUTTONDBLCLK
inline constexpr std::uint32_t TrayRButtonUp = 0x205;      // WM_RBUTTONUP
inline constexpr std::uint32_t TrayContextMenu = 0x7B;     // WM_CONTEXTMENU
inline constexpr std::uint32_t TraySelect = 0x400;         // NIN_SELECT
inline constexpr std::uint32_t TrayKeySelect = 0x401;      // NIN_KEYSELECT

// The tip is held to the 64 bytes of the record's first version, as it always was.
inline constexpr std::size_t TrayTipBytes = 64;

// One callback, taken apart.
struct TTrayCallback {
  std::uint32_t Event = 0;
  std::uint32_t IconId = 0;
  // Where the shell anchors the icon's user interface, in screen pixels: the
  // pointer's place for mouse events, the icon's for the keyboard's. Only version 4
  // reports it.
  std::optional<TPoint> Anchor;

  bool operator==(const TTrayCallback&) const = default;
};

// The callback's parameters as the shell encodes them. Version 4: lParam's low word
// is the event, its high word the icon's id, and wParam's two words the anchor's
// signed x and y. The first version: wParam is the id and lParam the event.
TTrayCallback DecodeTrayCallback(bool version4, std::uint64_t wParam, std::int64_t lParam);
// The other way round, for a notice the clock hands itself: (wParam, lParam).
std::pair<std::uint64_t, std::int64_t> EncodeTrayCallback(bool version4,
                                                          const TTrayCallback& callback);

enum class TTrayNotice {
  Click,        // a left press: the menu opens at the pointer
  DoubleClick,  // a left double click: the clock shows
  KeyMenu,      // Enter, Space, Shift+F10 or the menu key: the menu opens at the icon
};

// What the icon's events mean to the clock, one after the other as they come. A left
// press opens the menu and a left double click shows the clock, as they always did;
// the keyboard's select and context-menu requests open the menu too. Trap (version
// 4): the shell also follows a mouse click's release with the same select (a left
// one) or context-menu request (a right one); those belong to the mouse, whose press
// already opened the menu or which means nothing (the right button), and mean
// nothing here. Every other event (moves, releases, the right and middle buttons,
// balloons, pop-ups) means nothing.
class TTrayNoticeReader {
 public:
  std::optional<TTrayNotice> Read(std::uint32_t event);

 private:
  std::uint32_t last_ = 0;  // the last event that was not a move
};

// `title` cut to what the tip field holds: at most 63 bytes, never cutting a UTF-8
// character in two.
std::string TrayTipText(const std::string& title);

}  // namespace velmora::win32
