// The clock window's outline and the picture dialog's filter list, worked out without
// Qt so the native tests can check them.
#pragma once

#include <string>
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

// Turns the clock's "name|pattern|name|pattern" filter into Qt's name filters,
// "name (pattern pattern)": Qt reads the patterns from the last parentheses and splits
// them at blanks, so a name that already ends in "(...)" loses that part, and the
// ";" between patterns becomes a blank. A name without its pattern is dropped.
std::vector<std::string> QtNameFilters(const std::string& filter);

}  // namespace velmora::qt
