// The request and answer that the driver and velmora_probe.dll exchange through a named
// shared section: the driver writes `menu`, the DLL fills the rest inside the clock.
#pragma once

#include <cstdint>

namespace velmora_probe {

inline constexpr int kMaxItems = 16;
inline constexpr int kMaxText = 64;

struct Shared {
  std::uint64_t menu;
  std::int32_t answered;
  std::int32_t count;  // GetMenuItemCount's answer, -1 when the handle is no menu
  std::uint32_t ids[kMaxItems];
  wchar_t text[kMaxItems][kMaxText];
};

}  // namespace velmora_probe
