// The request and answer that the driver and velmora_probe.dll exchange through a named
// shared section: the driver writes `menu` (or `fail_timers`), the DLL fills the rest
// inside the clock.
#pragma once

#include <cstdint>

namespace velmora_probe {

inline constexpr int kMaxItems = 16;
inline constexpr int kMaxText = 64;

struct Shared {
  // With fail_timers > 0 the probe makes the clock's next fail_timers calls of SetTimer
  // fail and stays loaded; with 0 it reads the menu below and unloads again.
  std::int32_t fail_timers;
  std::int32_t refused;  // SetTimer calls refused so far
  std::uint64_t menu;
  std::int32_t answered;
  std::int32_t count;  // GetMenuItemCount's answer, -1 when the handle is no menu
  std::uint32_t ids[kMaxItems];
  std::uint32_t states[kMaxItems];   // GetMenuState's flags: MF_SEPARATOR, MF_GRAYED, ...
  std::int32_t rects[kMaxItems][4];  // left, top, right, bottom on the screen
  wchar_t text[kMaxItems][kMaxText];
};

}  // namespace velmora_probe
