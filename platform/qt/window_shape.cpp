/*
 * Draws the ellipse in black on a white scratch bitmap, then reads each row's black run back as a
 * span.
 */
#include "platform/qt/window_shape.h"

#include <algorithm>
#include <cstddef>

#include "core/bitmap.h"
#include "core/canvas.h"

namespace velmora::qt {

std::vector<TMaskSpan> EllipseMaskSpans(const TRect& box, int width, int height) {
  std::vector<TMaskSpan> spans;
  if (width <= 0 || height <= 0) return spans;
  TBitmap surface(width, height);  // white
  TCanvas canvas(surface);
  // Outline and fill share one colour, so the outline counts as part of the run.
  canvas.Pen.Color = clBlack;
  canvas.Brush.SetColor(clBlack);
  canvas.Ellipse(box.Left, box.Top, box.Right, box.Bottom);
  for (int y = 0; y < height; ++y) {
    const TColor* row = surface.Row(y);
    const TColor* end = row + width;
    // An ellipse is convex: each row it touches is one run of pixels.
    const TColor* first = std::find(row, end, clBlack);
    if (first == end) continue;
    // Black at x 2 to 4 gives Left 2, Right 5; a run touching the right edge ends at width.
    const TColor* last = std::find(first, end, clWhite);
    spans.push_back({y, static_cast<int>(first - row), static_cast<int>(last - row)});
  }
  return spans;
}

}  // namespace velmora::qt
