// Keeping a window on the screen when the screens change: which monitor's work area
// a window belongs to, and the least move that puts it wholly inside that area.
#pragma once

#include <optional>
#include <vector>

#include "core/types.h"

namespace velmora {

// Where `window` (right and bottom excluded) must go so it lies wholly inside one of
// `workAreas`; nothing when it already does, or when there is no work area at all.
// The area is the nearest one: the one sharing the most pixels with the window, else
// the one closest to it. The window then moves the least distance on each axis that
// puts it inside; one larger than the area keeps its left or top edge on the area's.
std::optional<TPoint> PlaceInWorkArea(const TRect& window, const std::vector<TRect>& workAreas);

}  // namespace velmora
