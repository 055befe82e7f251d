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

namespace velmora {

// The pixel order the clock window is shown in: 0xFFRRGGBB, Qt's RGB32 (the format its
// X11 backing store holds for a 24-bit visual) and, being opaque, its
// ARGB32_Premultiplied too; a BI_RGB DIB ignores the top byte. Frames composed in it
// go to the screen with no conversion on the way.
constexpr std::uint32_t ToDevicePixel(TColor c) {
  return 0xFF000000u | ToDibPixel(c);
}
constexpr TColor FromDevicePixel(std::uint32_t p) {
  return ToDibPixel(p & 0x00FFFFFFu);
}

}  // namespace velmora
