// What the clock's tray icon is known by to the Windows shell, as plain values: one
// icon, its identifier, the message its notices come back in, the mouse codes those
// carry, and the tip the first version of the record holds. Free of the system's
// headers, so the native tests reach it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace velmora::win32 {

inline constexpr std::uint32_t TrayIconId = 100;
inline constexpr std::uint32_t TrayCallbackMessage = 1025;  // WM_USER + 1

// The mouse codes the first version of the record reports in the callback's lParam.
inline constexpr std::uint32_t TrayLButtonDown = 0x201;  // WM_LBUTTONDOWN
inline constexpr std::uint32_t TrayLButtonDblClk = 0x203;

// The first version of the record (NOTIFYICONDATA_V1_SIZE) has a 64-byte tip.
inline constexpr std::size_t TrayTipBytes = 64;

enum class TTrayNotice { Click, DoubleClick };

// What a mouse code from the icon means to the clock: a left press opens the menu, a
// left double click shows the clock; every other code (moves, releases, the right and
// middle buttons, balloons) means nothing.
std::optional<TTrayNotice> TrayNoticeOf(std::uint32_t mouseCode);

// `title` cut to what the tip field holds: at most 63 bytes, never cutting a UTF-8
// character in two.
std::string TrayTipText(const std::string& title);

}  // namespace velmora::win32
