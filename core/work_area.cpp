#include "core/work_area.h"

#include <algorithm>
#include <cstdint>

namespace velmora {
namespace {

bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

std::int64_t Overlap(const TRect& a, const TRect& b) {
  const std::int64_t w = std::int64_t{std::min(a.Right, b.Right)} - std::max(a.Left, b.Left);
  const std::int64_t h = std::int64_t{std::min(a.Bottom, b.Bottom)} - std::max(a.Top, b.Top);
  return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between the two rectangles' nearest points; 0 when they touch.
std::int64_t Distance2(const TRect& a, const TRect& b) {
  const std::int64_t dx =
      std::max<std::int64_t>({0, std::int64_t{b.Left} - a.Right, std::int64_t{a.Left} - b.Right});
  const std::int64_t dy =
      std::max<std::int64_t>({0, std::int64_t{b.Top} - a.Bottom, std::int64_t{a.Top} - b.Bottom});
  return dx * dx + dy * dy;
}

// The start of a span of `length` that moves least to lie in [lo, hi); a span longer
// than that keeps its start at lo.
std::int32_t Clamp(std::int32_t start, std::int32_t length, std::int32_t lo, std::int32_t hi) {
  const std::int64_t last = std::int64_t{hi} - length;
  if (start > last) start = static_cast<std::int32_t>(std::max<std::int64_t>(last, lo));
  return std::max(start, lo);
}

}  // namespace

std::optional<TPoint> PlaceInWorkArea(const TRect& window, const std::vector<TRect>& workAreas) {
  const TRect* nearest = nullptr;
  std::int64_t best_overlap = -1;
  std::int64_t best_distance = 0;
  for (const TRect& area : workAreas) {
    if (area.Right <= area.Left || area.Bottom <= area.Top) continue;
    if (Inside(window, area)) return std::nullopt;
    const std::int64_t overlap = Overlap(window, area);
    const std::int64_t distance = Distance2(window, area);
    // The first of equals wins, so the primary monitor (listed first) breaks ties.
    if (overlap > best_overlap || (overlap == 0 && best_overlap == 0 && distance < best_distance)) {
      nearest = &area;
      best_overlap = overlap;
      best_distance = distance;
    }
  }
  if (nearest == nullptr) return std::nullopt;
  const std::int32_t w = window.Right - window.Left;
  const std::int32_t h = window.Bottom - window.Top;
  return TPoint{Clamp(window.Left, w, nearest->Left, nearest->Right),
                Clamp(window.Top, h, nearest->Top, nearest->Bottom)};
}

}  // namespace velmora
