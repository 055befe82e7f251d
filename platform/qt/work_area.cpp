#include "platform/qt/work_area.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace velmora::qt {

namespace {

// The least move on one axis that puts [low, low + size) into [start, end); an area
// too small keeps the low edge at its start.
int Clamp(int low, int size, int start, int end) {
  return std::max(start, std::min(low, end - size));
}

}  // namespace

TPoint KeepInsideWorkAreas(const TRect& window, const std::vector<TRect>& areas) {
  const int width = window.Right - window.Left;
  const int height = window.Bottom - window.Top;
  TPoint best{window.Left, window.Top};
  std::int64_t best_distance = std::numeric_limits<std::int64_t>::max();
  for (const TRect& area : areas) {
    if (area.Right <= area.Left || area.Bottom <= area.Top) continue;
    const TPoint place{Clamp(window.Left, width, area.Left, area.Right),
                       Clamp(window.Top, height, area.Top, area.Bottom)};
    const std::int64_t dx = place.X - window.Left;
    const std::int64_t dy = place.Y - window.Top;
    const std::int64_t distance = dx * dx + dy * dy;
    if (distance < best_distance) {
      best_distance = distance;
      best = place;
    }
  }
  return best;
}

}  // namespace velmora::qt
