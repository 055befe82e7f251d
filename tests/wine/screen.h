// Images of what the screen shows (the observer takes them, observer.h): PPM files, where
// in the face's circle a pixel lies, and the tray's icon found in one. (The face
// comparison itself is tests/linux/faces.py.)
#pragma once

#include "tests/wine/driver_windows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/wine/driver_basics.h"

namespace velmora_driver {

struct Image {
  int w = 0;
  int h = 0;
  std::vector<std::uint32_t> px;  // 0x00RRGGBB
  std::uint32_t At(int x, int y) const {
    return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  }
};

bool SavePpm(const Image& img, const std::wstring& path);

// Inside the clock's circle, kept two pixels clear of its edge, whose exact pixels are
// the platform's rendering of the ellipse. The circle's box in client coordinates runs
// from (1,-2) to (121,118), right and bottom excluded.
// Inside the face's circle, well clear of its edge, for a client area of w x h (the
// design size times the scale): centred on the client area, radius 58 times the scale.
bool InsideCircle(int x, int y, int w = 123, int h = 117);

bool SameImage(const Image& a, const Image& b);

// Where in `shown` the icon `icon` drawn at side x side stands, to the pixel, over the
// colour of `shown`'s top-left corner; nullopt when nowhere.
std::optional<POINT> FindIcon(const Image& shown, HICON icon, int side);

}  // namespace velmora_driver
