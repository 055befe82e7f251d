// The Linux clock window's outline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/canvas.h"
#include "platform/qt/window_shape.h"
#include "shell/Unit1.h"

namespace velmora::qt {
namespace {

// The box the shell asks for on a frameless 123 x 117 window: the circle of 120 on
// the client centre (61, 58).
constexpr TRect kDesignBox{1, -2, 121, 118};

TEST(EllipseMask, DesignSizeCoversColumnsOneTo120OnEveryRow) {
  const std::vector<TMaskSpan> spans = EllipseMaskSpans(kDesignBox, 123, 117);
  ASSERT_EQ(spans.size(), 117U);  // the circle is taller than the window: every row shows
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const TMaskSpan& s = spans[i];
    SCOPED_TRACE(s.Y);
    EXPECT_EQ(s.Y, static_cast<int>(i));
    EXPECT_GE(s.Left, 1);  // column 0 and columns 121, 122 never show
    EXPECT_LE(s.Right, 121);
    EXPECT_LT(s.Left, s.Right);
    EXPECT_EQ(s.Left + s.Right, 122);  // symmetric about the centre column 61
  }
  // Full width across the middle; the rows at the window's top and bottom edges are
  // short chords near the circle's ends, cut a little deeper at the top (its box
  // starts 2 rows above the window, and ends 1 row below it).
  EXPECT_EQ(spans[58], (TMaskSpan{58, 1, 121}));
  const int top = spans.front().Right - spans.front().Left;
  const int bottom = spans.back().Right - spans.back().Left;
  EXPECT_GT(top, bottom);
  EXPECT_GT(bottom, 10);
  EXPECT_LT(top, 60);
}

TEST(EllipseMask, EdgePixelsAreTheCanvasEllipses) {
  // The mask must leave exactly the pixels that the clock's canvas fills for the same
  // box; the face is drawn by that canvas, so any other rule shows seams at the edge.
  TBitmap surface(123, 117);
  TCanvas canvas(surface);
  canvas.Pen.Color = clBlue;
  canvas.Brush.SetColor(clBlue);
  canvas.Ellipse(kDesignBox.Left, kDesignBox.Top, kDesignBox.Right, kDesignBox.Bottom);
  std::vector<bool> masked(123U * 117U, false);
  for (const TMaskSpan& s : EllipseMaskSpans(kDesignBox, 123, 117)) {
    for (int x = s.Left; x < s.Right; ++x) masked[static_cast<std::size_t>(s.Y * 123 + x)] = true;
  }
  for (int y = 0; y < 117; ++y) {
    for (int x = 0; x < 123; ++x) {
      ASSERT_EQ(masked[static_cast<std::size_t>(y * 123 + x)], surface.Pixel(x, y) == clBlue)
          << x << "," << y;
    }
  }
}

TEST(EllipseMask, ClippedToTheWindowAndEmptyForNothingToCover) {
  // A box hanging off the left and top: spans start at 0, no row above the window.
  const std::vector<TMaskSpan> spans = EllipseMaskSpans({-20, -20, 20, 20}, 50, 50);
  ASSERT_FALSE(spans.empty());
  EXPECT_EQ(spans.front().Y, 0);
  EXPECT_EQ(spans.back().Y, 19);
  for (const TMaskSpan& s : spans) EXPECT_EQ(s.Left, 0);
  EXPECT_TRUE(EllipseMaskSpans({10, 10, 10, 40}, 50, 50).empty());  // no width
  EXPECT_TRUE(EllipseMaskSpans({60, 60, 90, 90}, 50, 50).empty());  // off the window
  EXPECT_TRUE(EllipseMaskSpans(kDesignBox, 0, 117).empty());        // no window
}

}  // namespace
}  // namespace velmora::qt
