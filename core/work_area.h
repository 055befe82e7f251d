// Where windows go among the monitors: which monitor's work area a window belongs to,
// the least move that puts it wholly inside that area, the clock's first place, and a
// box fitted to and centred in one area.
#pragma once

#include <cstddef>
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

// The index of the area `window` belongs to, by the same rule; the first of equals wins,
// so the primary monitor listed first breaks ties. Nothing when no area has any pixels.
std::optional<std::size_t> NearestWorkArea(const TRect& window,
                                           const std::vector<TRect>& workAreas);

// The clock's first place: `centred` (the window centred on the whole desktop) when it
// lies wholly in one of `workAreas` there; else the window centred in the primary's,
// the first of them. A desktop of monitors side by side has its centre on a seam, and
// a clock across it is cut in two.
TPoint FirstPlace(const TRect& centred, const std::vector<TRect>& workAreas);

// A box of `size` (frame included) made no larger than `area` and centred in it; one
// larger than the area on an axis takes the area's whole length there. Right and
// bottom excluded.
TRect FitCentred(TPoint size, const TRect& area);

}  // namespace velmora
