// Where a window belongs after the screens changed, worked out without Qt so the native
// tests can check it.
#pragma once

#include <vector>

#include "core/types.h"

namespace velmora::qt {

// The top-left corner for `window` (right and bottom excluded) given the work areas of
// the screens now present: where it is when it lies wholly inside one of them; else
// the place that moves it the least distance to lie wholly inside one, which is then
// the nearest. On an area smaller than the window its top-left corner comes into the
// area. No area at all (every screen gone) leaves it where it is.
TPoint KeepInsideWorkAreas(const TRect& window, const std::vector<TRect>& areas);

}  // namespace velmora::qt
