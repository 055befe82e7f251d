#include "core/canvas.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>

namespace velmora {
namespace {

std::set<std::pair<int, int>> Painted(const TBitmap& b, TColor c) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.Pixel(x, y) == c) out.insert({x, y});
  return out;
}

TEST(Bitmap, FreshSurfaceIsWhiteAndZeroSizeIsEmpty) {
  TBitmap b(3, 2);
  EXPECT_EQ(b.Pixels(), std::vector<TColor>(6, clWhite));
  b.SetSize(0, 5);
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
}

TEST(Canvas, NewPenAndBrush) {
  TBitmap b(4, 4);
  TCanvas c(b);
  EXPECT_EQ(c.Pen.Color, clBlack);
  EXPECT_EQ(c.Pen.Width(), 1);
  c.Pen.SetWidth(-3);
  EXPECT_EQ(c.Pen.Width(), 1);
  EXPECT_EQ(c.ClipRect(), (TRect{0, 0, 4, 4}));
}

TEST(Canvas, LineToLeavesOutTheEndPointAndMovesThePen) {
  struct Case {
    TPoint from, to;
  };
  const Case cases[] = {{{2, 2}, {8, 2}}, {{8, 8}, {2, 3}}, {{5, 1}, {5, 9}}, {{1, 9}, {9, 1}}};
  for (const Case& k : cases) {
    TBitmap b(11, 11);
    TCanvas c(b);
    c.MoveTo(k.from.X, k.from.Y);
    c.LineTo(k.to.X, k.to.Y);
    EXPECT_EQ(c.PenPos(), k.to);
    EXPECT_EQ(b.Pixel(k.from.X, k.from.Y), clBlack);
    EXPECT_EQ(b.Pixel(k.to.X, k.to.Y), clWhite);
    const int steps = std::max(std::abs(k.to.X - k.from.X), std::abs(k.to.Y - k.from.Y));
    EXPECT_EQ(Painted(b, clBlack).size(), static_cast<std::size_t>(steps));
  }
}

TEST(Canvas, WidthZeroAndOneDrawOnePixelWideThreeDrawsThree) {
  for (int w : {0, 1, 3}) {
    TBitmap b(20, 20);
    TCanvas c(b);
    c.Pen.SetWidth(w);
    c.Pen.Color = clBlue;
    c.MoveTo(5, 10);
    c.LineTo(15, 10);
    const int thick = w == 3 ? 3 : 1;
    for (int x = 6; x < 14; ++x) {
      int count = 0;
      for (int y = 0; y < 20; ++y) count += b.Pixel(x, y) == clBlue;
      EXPECT_EQ(count, thick) << "width " << w << " column " << x;
    }
  }
}

TEST(Canvas, DrawingOffTheSurfaceIsSkipped) {
  TBitmap b(5, 5);
  TCanvas c(b);
  c.Pen.SetWidth(3);
  c.MoveTo(-10, -10);
  c.LineTo(20, 20);
  c.Ellipse(-4, -4, 3, 3);
  c.FillRect({-100, 3, 100, 200});
  EXPECT_EQ(b.Pixel(4, 4), clWhite);  // brush is white; nothing crashed under ASan
  EXPECT_EQ(b.Pixel(1, 1), clBlack);
}

// The pen stamped pixel by pixel, each tested against the surface: the plain reading of
// a stroke that the canvas's row runs must reproduce exactly.
void ReferenceLine(TBitmap& b, TPoint from, TPoint to, int width, TColor color) {
  const int w = std::max(1, width);
  const int lo = -(w - 1) / 2;
  const int hi = lo + w - 1;
  const double r = w / 2.0;
  const double mid = (lo + hi) / 2.0;
  auto stamp = [&](int x, int y) {
    for (int dy = lo; dy <= hi; ++dy) {
      for (int dx = lo; dx <= hi; ++dx) {
        const double ex = dx - mid;
        const double ey = dy - mid;
        if (w >= 4 && ex * ex + ey * ey > r * r) continue;
        if (b.Contains(x + dx, y + dy)) b.SetPixel(x + dx, y + dy, color);
      }
    }
  };
  int cx = from.X, cy = from.Y;
  const int dx = std::abs(to.X - cx), dy = -std::abs(to.Y - cy);
  const int sx = cx < to.X ? 1 : -1, sy = cy < to.Y ? 1 : -1;
  int err = dx + dy;
  while (cx != to.X || cy != to.Y) {
    stamp(cx, cy);
    const int e2 = 2 * err;
    if (e2 >= dy) err += dy, cx += sx;
    if (e2 <= dx) err += dx, cy += sy;
  }
}

// A 23 x 17 surface with one blue stroke, as LineTo draws it (with a reach, if given).
TBitmap Stroke(TPoint from, TPoint to, int width, const TRect* reach = nullptr) {
  TBitmap b(23, 17);
  TCanvas c(b);
  c.Pen.SetWidth(width);
  c.Pen.Color = clBlue;
  c.MoveTo(from.X, from.Y);
  if (reach != nullptr) {
    c.LineTo(to.X, to.Y, *reach);
  } else {
    c.LineTo(to.X, to.Y);
  }
  EXPECT_EQ(c.PenPos(), to);
  return b;
}

TEST(Canvas, WidePenStrokesMatchThePixelByPixelStamp) {
  // Strokes inside, across every edge and wholly off a 23 x 17 surface, every pen
  // width from 0 to 9 (square nibs, then rounded ones) and one wider than the surface.
  const std::pair<TPoint, TPoint> strokes[] = {
      {{11, 8}, {19, 3}},   {{11, 8}, {2, 14}},   {{5, 5}, {5, 5}},     {{0, 0}, {22, 16}},
      {{-4, 8}, {30, 9}},   {{11, -6}, {12, 25}}, {{-9, -9}, {-2, -3}}, {{30, 20}, {40, 2}},
      {{22, 16}, {25, 19}}, {{1, 15}, {-1, 18}},
  };
  for (const int width : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 40}) {
    for (const auto& [from, to] : strokes) {
      SCOPED_TRACE(testing::Message() << "width " << width << " from " << from.X << "," << from.Y
                                      << " to " << to.X << "," << to.Y);
      TBitmap expected(23, 17);
      ReferenceLine(expected, from, to, width, clBlue);
      EXPECT_EQ(Stroke(from, to, width), expected);
    }
  }
}

TEST(Canvas, AStrokeWithAReachDrawsAllOfItThatLandsInTheReach) {
  // Strokes from inside a reach out through each of its sides and corners, every pen
  // width a hand can have: within the reach the pixels are the whole stroke's, and
  // outside it the stroke has stopped (nothing drawn far beyond its nib).
  const TRect reach{8, 5, 15, 12};
  const TPoint from{11, 8};
  const TPoint ends[] = {{22, 8}, {0, 9},   {12, 0}, {10, 16}, {22, 0},
                         {0, 16}, {21, 14}, {1, 1},  {13, 9},  {11, 8}};
  const auto within = [&](const TBitmap& b) {
    std::set<std::pair<int, int>> in;
    for (const auto& [x, y] : Painted(b, clBlue)) {
      if (x >= reach.Left && x < reach.Right && y >= reach.Top && y < reach.Bottom)
        in.insert({x, y});
    }
    return in;
  };
  for (const int width : {1, 2, 3, 4, 6, 9}) {
    for (const TPoint to : ends) {
      SCOPED_TRACE(testing::Message() << "width " << width << " to " << to.X << "," << to.Y);
      const TBitmap whole = Stroke(from, to, width);
      const TBitmap reached = Stroke(from, to, width, &reach);
      EXPECT_EQ(within(reached), within(whole));
      for (const auto& [x, y] : Painted(reached, clBlue)) {
        EXPECT_TRUE(x >= reach.Left - width && x < reach.Right + width && y >= reach.Top - width &&
                    y < reach.Bottom + width)
            << x << "," << y;
      }
    }
  }
}

TEST(Canvas, FillRectExcludesRightAndBottom) {
  TBitmap b(6, 6);
  TCanvas c(b);
  c.Brush.SetColor(clBlue);
  c.FillRect({1, 2, 4, 5});
  const auto blue = Painted(b, clBlue);
  EXPECT_EQ(blue.size(), 9u);
  EXPECT_TRUE(blue.count({1, 2}));
  EXPECT_TRUE(blue.count({3, 4}));
}

// Rectangles on, across and wholly beyond each edge of a 6 x 5 surface, with a plain
// brush and with a pattern: only the part on the surface is painted, and nothing is
// written outside the buffer (AddressSanitizer watches the rest).
TEST(Canvas, FillRectClipsToTheSurfaceOnEveryEdge) {
  constexpr int kMax = std::numeric_limits<int>::max();
  constexpr int kMin = std::numeric_limits<int>::min();
  struct Case {
    TRect r;
    std::size_t painted;
  };
  const Case cases[] = {
      {{-3, 1, 2, 3}, 4},      // across the left edge
      {{4, 1, 9, 3}, 4},       // across the right edge
      {{1, -3, 3, 2}, 4},      // across the top
      {{1, 3, 3, 9}, 4},       // across the bottom
      {{-9, -9, 99, 99}, 30},  // over the whole surface
      {{kMin, kMin, kMax, kMax}, 30},
      {{-5, 1, 0, 3}, 0},     // ends on the left edge
      {{6, 1, 9, 3}, 0},      // starts on the right edge
      {{1, -5, 3, 0}, 0},     // ends on the top edge
      {{1, 5, 3, 9}, 0},      // starts on the bottom edge
      {{-9, -9, -2, -2}, 0},  // beyond a corner
      {{8, 7, 12, 11}, 0},    // beyond the opposite corner
      {{200, 1, 300, 3}, 0},  // far right: the row span would run backwards
      {{1, 200, 3, 300}, 0},  // far below
      {{kMax - 1, 0, kMax, 5}, 0},
      {{4, 1, 2, 3}, 0},  // right before left
      {{1, 3, 3, 1}, 0},  // bottom above top
      {{2, 2, 2, 4}, 0},  // no width
  };
  TBitmap pattern(2, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) pattern.SetPixel(x, y, clBlue);
  for (const bool patterned : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(testing::Message() << (patterned ? "pattern " : "plain ") << k.r.Left << ","
                                      << k.r.Top << "," << k.r.Right << "," << k.r.Bottom);
      TBitmap b(6, 5);
      TCanvas c(b);
      if (patterned) {
        c.Brush.SetBitmap(&pattern);
      } else {
        c.Brush.SetColor(clBlue);
      }
      c.FillRect(k.r);
      EXPECT_EQ(Painted(b, clBlue).size(), k.painted);
    }
  }
}

TEST(Canvas, SettingColourOrStyleDropsThePattern) {
  TBitmap pattern(2, 2);
  pattern.SetPixel(0, 0, clBlue);
  TBitmap b(4, 4);
  TCanvas c(b);
  c.Brush.SetBitmap(&pattern);
  EXPECT_EQ(c.Brush.Color(), clWhite);
  c.Brush.SetStyle(TBrushStyle::bsSolid);
  EXPECT_EQ(c.Brush.Bitmap(), nullptr);
  c.Brush.SetBitmap(&pattern);
  c.Brush.SetColor(clBlack);
  EXPECT_EQ(c.Brush.Bitmap(), nullptr);
  c.FillRect({0, 0, 4, 4});
  EXPECT_EQ(Painted(b, clBlack).size(), 16u);
}

TEST(Canvas, EllipseShapes) {
  TBitmap b(10, 10);
  TCanvas c(b);
  c.Brush.SetColor(clBlue);
  c.Pen.SetWidth(0);
  c.Ellipse(1, 1, 7, 7);  // 6 x 6: ring of 16 black, inside 4 x 4 blue
  EXPECT_EQ(Painted(b, clBlue).size(), 16u);
  EXPECT_EQ(Painted(b, clBlack).size(), 16u);
  EXPECT_EQ(b.Pixel(1, 1), clWhite);  // corners stay
  EXPECT_EQ(b.Pixel(7, 4), clWhite);  // right edge excluded
  TBitmap d(4, 4);
  TCanvas dc(d);
  dc.Brush.SetColor(clBlue);
  dc.Ellipse(1, 1, 3, 3);  // 2 x 2: all outline
  EXPECT_EQ(Painted(d, clBlack).size(), 4u);
  EXPECT_EQ(Painted(d, clBlue).size(), 0u);
}

}  // namespace
}  // namespace velmora
