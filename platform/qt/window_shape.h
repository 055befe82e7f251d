// The clock window's outline, worked out without Qt so the native tests can check it.
#pragma once

#include <vector>

#include "core/types.h"

namespace velmora::qt {

// One row of a window mask: pixels Left <= x < Right of row Y.
struct TMaskSpan {
  int Y = 0;
  int Left = 0;
  int Right = 0;
  friend bool operator==(const TMaskSpan&, const TMaskSpan&) = default;
};

// The pixels of a width x height window that the ellipse inscribed in `box` covers
// (right and bottom excluded), row by row, top to bottom; rows it misses are left out.
// Rasterised by the core canvas itself, so the window's edge is the same pixels as an
// ellipse the clock would draw in that box.
std::vector<TMaskSpan> EllipseMaskSpans(const TRect& box, int width, int height);

}  // namespace velmora::qt
