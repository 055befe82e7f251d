/*
 * Works out window positions as plain arithmetic on rectangles, keeping no state between calls.
 * Both placing functions first look for an area that already holds the whole window and fall back
 * only when there is none. A window being moved goes to the area picked by overlap, then distance,
 * and is clamped on each axis separately; a first place is instead centred in the first area that
 * has pixels. Areas without pixels are passed over in these searches.
 */
#include "core/work_area.h"

#include <algorithm>
#include <cstdint>

namespace velmora {
namespace {

// Shared edges count as inside, so a window that fills its area exactly stays put.
bool Inside(const TRect& inner, const TRect& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

std::int64_t Overlap(const TRect& a, const TRect& b) {
  const std::int64_t w = std::int64_t{std::min(a.Right, b.Right)} - std::max(a.Left, b.Left);
  const std::int64_t h = std::int64_t{std::min(a.Bottom, b.Bottom)} - std::max(a.Top, b.Top);
  // Both lengths must be positive: rectangles apart on both axes give two negative ones, whose
  // product would pass for an overlap.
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
  // The last start that still fits: in [0, 1000) a length of 300 gives 700, so a start of 900
  // becomes 700. A length of 1200 gives -200, which is raised to lo.
  const std::int64_t last = std::int64_t{hi} - length;
  if (start > last) start = static_cast<std::int32_t>(std::max<std::int64_t>(last, lo));
  return std::max(start, lo);
}

}  // namespace

std::optional<std::size_t> NearestWorkArea(const TRect& window,
                                           const std::vector<TRect>& workAreas) {
  std::optional<std::size_t> nearest;
  // Below any real overlap, so the first area with pixels is taken even at overlap 0 and sets
  // best_distance before it is compared.
  std::int64_t best_overlap = -1;
  std::int64_t best_distance = 0;
  for (std::size_t i = 0; i < workAreas.size(); ++i) {
    const TRect& area = workAreas[i];
    if (area.Right <= area.Left || area.Bottom <= area.Top) continue;
    const std::int64_t overlap = Overlap(window, area);
    const std::int64_t distance = Distance2(window, area);
    // Distance counts only while no area overlaps the window; strict comparisons keep the earlier
    // of equals.
    if (overlap > best_overlap || (overlap == 0 && best_overlap == 0 && distance < best_distance)) {
      nearest = i;
      best_overlap = overlap;
      best_distance = distance;
    }
  }
  return nearest;
}

std::optional<TPoint> PlaceInWorkArea(const TRect& window, const std::vector<TRect>& workAreas) {
  for (const TRect& area : workAreas) {
    if (area.Right > area.Left && area.Bottom > area.Top && Inside(window, area)) {
      return std::nullopt;
    }
  }
  const std::optional<std::size_t> nearest = NearestWorkArea(window, workAreas);
  if (!nearest) return std::nullopt;
  const TRect& area = workAreas[*nearest];
  const std::int32_t w = window.Right - window.Left;
  const std::int32_t h = window.Bottom - window.Top;
  return TPoint{Clamp(window.Left, w, area.Left, area.Right),
                Clamp(window.Top, h, area.Top, area.Bottom)};
}

TPoint FirstPlace(const TRect& centred, const std::vector<TRect>& workAreas) {
  for (const TRect& area : workAreas) {
    if (area.Right > area.Left && area.Bottom > area.Top && Inside(centred, area)) {
      return {centred.Left, centred.Top};
    }
  }
  const auto primary = std::find_if(workAreas.begin(), workAreas.end(), [](const TRect& a) {
    return a.Right > a.Left && a.Bottom > a.Top;
  });
  if (primary == workAreas.end()) return {centred.Left, centred.Top};
  // Only the corner is used, so a window larger than the area starts at the area's left or top
  // edge.
  const TRect box =
      FitCentred({centred.Right - centred.Left, centred.Bottom - centred.Top}, *primary);
  return {box.Left, box.Top};
}

TRect FitCentred(TPoint size, const TRect& area) {
  const std::int64_t area_w = std::int64_t{area.Right} - area.Left;
  const std::int64_t area_h = std::int64_t{area.Bottom} - area.Top;
  // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow.
  const std::int64_t w = std::clamp<std::int64_t>(size.X, 0, std::max<std::int64_t>(area_w, 0));
  const std::int64_t h = std::clamp<std::int64_t>(size.Y, 0, std::max<std::int64_t>(area_h, 0));
  const auto left = static_cast<std::int32_t>(area.Left + (area_w - w) / 2);
  const auto top = static_cast<std::int32_t>(area.Top + (area_h - h) / 2);
  return {left, top, static_cast<std::int32_t>(left + w), static_cast<std::int32_t>(top + h)};
}

}  // namespace velmora
