// A canvas over a TBitmap with the pen and brush the clock draws with.
#pragma once

#include <cstdlib>

#include "core/bitmap.h"
#include "core/types.h"

namespace velmora {

enum class TBrushStyle { bsSolid, bsClear };

class TPen {
 public:
  TColor Color = clBlack;

  int Width() const { return width_; }
  // A negative width is ignored; 0 and 1 both draw one pixel wide.
  void SetWidth(int w) {
    if (w >= 0) width_ = w;
  }

 private:
  int width_ = 1;
};

class TBrush {
 public:
  TColor Color() const { return color_; }
  TBrushStyle Style() const { return style_; }
  // The pattern picture, or null for a plain brush. The brush does not own it.
  const TBitmap* Bitmap() const { return bitmap_; }
  // Device pixels per picture pixel: at a display scale the pattern's pixels grow with
  // everything else instead of repeating at device size.
  double BitmapScale() const { return bitmap_scale_; }

  // Setting the colour or the style drops the pattern.
  void SetColor(TColor c) {
    color_ = c;
    bitmap_ = nullptr;
  }
  void SetStyle(TBrushStyle s) {
    style_ = s;
    bitmap_ = nullptr;
  }
  // A pattern anchored at the surface origin; colour resets to white, style to solid.
  // A scale at or below zero counts as 1.
  void SetBitmap(const TBitmap* picture, double scale = 1.0) {
    bitmap_ = picture;
    bitmap_scale_ = scale > 0 ? scale : 1.0;
    color_ = clWhite;
    style_ = TBrushStyle::bsSolid;
  }

 private:
  TColor color_ = clWhite;
  TBrushStyle style_ = TBrushStyle::bsSolid;
  const TBitmap* bitmap_ = nullptr;
  double bitmap_scale_ = 1.0;
};

// The points a stroke from `from` to `to` passes, one step at a time (Bresenham's):
// LineTo stamps its nib at each before the end; whoever must undo a stroke walks the
// same points.
class TLineWalk {
 public:
  TLineWalk(TPoint from, TPoint to)
      : x_(from.X),
        y_(from.Y),
        to_(to),
        dx_(std::abs(to.X - from.X)),
        dy_(-std::abs(to.Y - from.Y)),
        sx_(from.X < to.X ? 1 : -1),
        sy_(from.Y < to.Y ? 1 : -1),
        err_(dx_ + dy_) {}

  int X() const { return x_; }
  int Y() const { return y_; }
  bool AtEnd() const { return x_ == to_.X && y_ == to_.Y; }
  void Step() {
    const int e2 = 2 * err_;
    if (e2 >= dy_) {
      err_ += dy_;
      x_ += sx_;
    }
    if (e2 <= dx_) {
      err_ += dx_;
      y_ += sy_;
    }
  }

 private:
  int x_;
  int y_;
  TPoint to_;
  int dx_;
  int dy_;
  int sx_;
  int sy_;
  int err_;
};

class TCanvas {
 public:
  explicit TCanvas(TBitmap& surface) : surface_(&surface) {}

  TPen Pen;
  TBrush Brush;

  TRect ClipRect() const { return {0, 0, surface_->Width(), surface_->Height()}; }
  TPoint PenPos() const { return pos_; }

  void MoveTo(int x, int y) { pos_ = {x, y}; }
  // Strokes from the pen position to (x, y), leaving out (x, y) itself.
  void LineTo(int x, int y);
  // LineTo, ending where the stroke first has a nib wholly outside `reach`: a stroke that
  // starts inside `reach` has no pixel within it after that (a stroke's points move one
  // way on each axis), so this draws all of it that lands there, and a little more.
  void LineTo(int x, int y, const TRect& reach);
  // Fills Left <= x < Right, Top <= y < Bottom with the brush; no outline.
  void FillRect(const TRect& r);
  // The ellipse inscribed in the box, right and bottom excluded: outline with the
  // pen, inside with the brush.
  void Ellipse(int x1, int y1, int x2, int y2);

 private:
  void Plot(int x, int y, TColor c);
  void Stroke(TPoint to, const TRect* reach);
  void StampPen(int x, int y);
  TColor BrushColorAt(int x, int y) const;

  TBitmap* surface_;
  TPoint pos_{};
};

}  // namespace velmora
