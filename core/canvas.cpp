#include "core/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace velmora {

void TCanvas::Plot(int x, int y, TColor c) {
  if (surface_->Contains(x, y)) surface_->SetPixel(x, y, c);
}

namespace {

// A square nib with its corners rounded off once the pen is wide enough for a corner
// to show; 2 and 3 pixel pens are plain squares. (dx, dy) from the nib's anchor pixel.
bool NibCovers(int w, int dx, int dy) {
  if (w < 4) return true;
  const int lo = -(w - 1) / 2;
  const int hi = lo + w - 1;
  const double r = w / 2.0;
  const double mid = (lo + hi) / 2.0;
  const double ex = dx - mid;
  const double ey = dy - mid;
  return ex * ex + ey * ey <= r * r;
}

}  // namespace

void TCanvas::StampPen(int x, int y) {
  const int w = std::max(1, Pen.Width());
  if (w == 1) {
    Plot(x, y, Pen.Color);
    return;
  }
  const int lo = -(w - 1) / 2;
  const int hi = lo + w - 1;
  for (int dy = lo; dy <= hi; ++dy) {
    for (int dx = lo; dx <= hi; ++dx) {
      if (NibCovers(w, dx, dy)) Plot(x + dx, y + dy, Pen.Color);
    }
  }
}

void TCanvas::LineTo(int x, int y) {
  Stroke({x, y}, nullptr);
}

void TCanvas::LineTo(int x, int y, const TRect& reach) {
  Stroke({x, y}, &reach);
}

void TCanvas::Stroke(TPoint to, const TRect* reach) {
  const TPoint from = pos_;
  const int x = to.X;
  const int y = to.Y;
  pos_ = to;
  const int w = std::max(1, Pen.Width());
  const int lo = -(w - 1) / 2;
  const int hi = lo + w - 1;
  // One clip test for the whole stroke (64-bit: a far-off pen must not overflow). The
  // hands' strokes always pass it: their nibs then go straight into the rows, with no
  // test per pixel. Anything else, or a nib wider than any display scale makes a
  // hand's pen, is stamped pixel by pixel.
  constexpr int kMaxSpanNib = 64;
  const bool on_surface = w <= kMaxSpanNib && std::int64_t{std::min(from.X, x)} + lo >= 0 &&
                          std::int64_t{std::min(from.Y, y)} + lo >= 0 &&
                          std::int64_t{std::max(from.X, x)} + hi < surface_->Width() &&
                          std::int64_t{std::max(from.Y, y)} + hi < surface_->Height();
  const TColor color = Pen.Color;
  const auto stride = static_cast<std::ptrdiff_t>(surface_->Stride());
  TColor* const origin = surface_->Row(0);
  // The nib's extent on each of its rows, worked out once for the stroke: the same
  // pixels StampPen tests one by one (a square for narrow pens, a disc for wide ones).
  std::array<std::pair<int, int>, kMaxSpanNib> spans{};
  for (int dy = lo; on_surface && w >= 4 && dy <= hi; ++dy) {
    int first = hi + 1;
    int last = lo - 1;
    for (int dx = lo; dx <= hi; ++dx) {
      if (!NibCovers(w, dx, dy)) continue;
      first = std::min(first, dx);
      last = std::max(last, dx);
    }
    spans[static_cast<std::size_t>(dy - lo)] = {first, last};
  }

  // From the pen position; the end point itself is not drawn.
  for (TLineWalk walk(from, {x, y}); !walk.AtEnd(); walk.Step()) {
    const int cx = walk.X();
    const int cy = walk.Y();
    if (reach != nullptr &&
        (std::int64_t{cx} + hi < reach->Left || std::int64_t{cx} + lo >= reach->Right ||
         std::int64_t{cy} + hi < reach->Top || std::int64_t{cy} + lo >= reach->Bottom)) {
      break;
    }
    if (on_surface && w < 4) {
      TColor* p = origin + static_cast<std::ptrdiff_t>(cy + lo) * stride + (cx + lo);
      for (int row = 0; row < w; ++row, p += stride) {
        for (int col = 0; col < w; ++col) p[col] = color;
      }
    } else if (on_surface) {
      TColor* p = origin + static_cast<std::ptrdiff_t>(cy + lo) * stride + cx;
      for (int row = 0; row < w; ++row, p += stride) {
        const auto [first, last] = spans[static_cast<std::size_t>(row)];
        std::fill(p + first, p + last + 1, color);
      }
    } else {
      StampPen(cx, cy);
    }
  }
}

namespace {

// The picture pixel under device pixel `d` of a pattern scaled by `scale`. The small
// nudge keeps a quotient such as 11 / 1.1 from landing just under a whole number.
int PatternIndex(int d, double scale, int period) {
  const int i = scale == 1.0 ? d : static_cast<int>(std::floor(d / scale + 1e-9));
  return i % period;
}

}  // namespace

TColor TCanvas::BrushColorAt(int x, int y) const {
  const TBitmap* pattern = Brush.Bitmap();
  if (pattern == nullptr || pattern->Empty()) return Brush.Color();
  // Anchored at the surface origin, not at the filled shape's corner.
  const double s = Brush.BitmapScale();
  return pattern->Pixel(PatternIndex(x, s, pattern->Width()),
                        PatternIndex(y, s, pattern->Height()));
}

void TCanvas::FillRect(const TRect& r) {
  if (Brush.Style() == TBrushStyle::bsClear) return;
  const int x0 = std::max(r.Left, 0);
  const int y0 = std::max(r.Top, 0);
  const int x1 = std::min(r.Right, surface_->Width());
  const int y1 = std::min(r.Bottom, surface_->Height());
  // Trap: a rectangle wholly right of the surface clips to x0 > x1, and a row fill
  // from x0 to x1 would then run on past the row's end.
  if (x0 >= x1 || y0 >= y1) return;
  const TBitmap* pattern = Brush.Bitmap();
  if (pattern == nullptr || pattern->Empty()) {
    for (int y = y0; y < y1; ++y)
      std::fill(surface_->Row(y) + x0, surface_->Row(y) + x1, Brush.Color());
    return;
  }
  const int pw = pattern->Width();
  const double scale = Brush.BitmapScale();
  if (scale != 1.0) {
    // One division per column and per row, not per pixel.
    std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
    for (int x = x0; x < x1; ++x)
      columns[static_cast<std::size_t>(x - x0)] = PatternIndex(x, scale, pw);
    for (int y = y0; y < y1; ++y) {
      TColor* row = surface_->Row(y) + x0;
      const TColor* src = pattern->Row(PatternIndex(y, scale, pattern->Height()));
      for (std::size_t i = 0; i < columns.size(); ++i) row[i] = src[columns[i]];
    }
    return;
  }
  // Walk the pattern alongside the surface instead of dividing per pixel.
  for (int y = y0; y < y1; ++y) {
    TColor* row = surface_->Row(y);
    const TColor* src = pattern->Row(y % pattern->Height());
    int px = x0 % pw;
    for (int x = x0; x < x1; ++x) {
      row[x] = src[px];
      if (++px == pw) px = 0;
    }
  }
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
  if (x2 < x1) std::swap(x1, x2);
  if (y2 < y1) std::swap(y1, y2);
  const int w = x2 - x1;
  const int h = y2 - y1;
  if (w <= 0 || h <= 0) return;
  const double rx = w / 2.0;
  const double ry = h / 2.0;
  // Pixel centres measured from the box's centre; a pixel belongs to the ellipse
  // when its centre lies inside.
  auto inside = [&](int px, int py) {
    if (px < 0 || py < 0 || px >= w || py >= h) return false;
    const double ex = (px + 0.5 - rx) / rx;
    const double ey = (py + 0.5 - ry) / ry;
    return ex * ex + ey * ey <= 1.0;
  };
  const int pen = std::max(1, Pen.Width());
  for (int py = 0; py < h; ++py) {
    for (int px = 0; px < w; ++px) {
      if (!inside(px, py)) continue;
      // Outline: within pen-width steps of a pixel that is outside.
      bool edge = false;
      for (int k = 1; k <= pen && !edge; ++k) {
        edge = !inside(px - k, py) || !inside(px + k, py) || !inside(px, py - k) ||
               !inside(px, py + k);
      }
      const int sx = x1 + px;
      const int sy = y1 + py;
      if (!surface_->Contains(sx, sy)) continue;
      if (edge) {
        Plot(sx, sy, Pen.Color);
      } else if (Brush.Style() != TBrushStyle::bsClear) {
        Plot(sx, sy, BrushColorAt(sx, sy));
      }
    }
  }
}

}  // namespace velmora
