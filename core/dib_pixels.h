// Pixel order between the clock's surfaces and a 32-bit device-independent bitmap, as
// a Windows blit or a bitmap file stores it. No system header: plain arithmetic.
#pragma once

#include <cstdint>

#include "core/types.h"

namespace velmora {

// Trap: TColor is 0x00BBGGRR (red in the low byte, like COLORREF), while a 32-bit
// BI_RGB DIB stores each pixel as the bytes B, G, R, X, which read as a little-endian
// word is 0x00RRGGBB. Red and blue swap places; green stays.
constexpr std::uint32_t ToDibPixel(TColor c) {
  return ((c & 0x0000FFu) << 16) | (c & 0x00FF00u) | ((c >> 16) & 0x0000FFu);
}

}  // namespace velmora
