// Drawing the hands: each one a stroke to its tip and a short tail behind the centre.
#pragma once

#include <array>

#include "core/canvas.h"
#include "core/datetime.h"
#include "core/types.h"

namespace velmora {

inline constexpr int SecondHandPenWidth = 1;
inline constexpr int MinuteHourPenWidth = 3;

// Where one hand's two strokes from the centre end: its tip and the end of its tail.
struct THandSegment {
  TPoint Tip;
  TPoint Tail;
  friend constexpr bool operator==(const THandSegment&, const THandSegment&) = default;
};

THandSegment HandSegment(int X, int Y, double Angle, double Length);

// Every pixel the hand's two strokes from (X, Y) can touch with a pen `Width` wide (the
// canvas's nib about each point of the stroke), right and bottom excluded; the end
// points, which a stroke leaves out, are counted in.
TRect HandBox(int X, int Y, const THandSegment& Segment, int Width);

void DrawHand(TCanvas& Canvas, int X, int Y, double Angle, double Length, TColor Color, int Width);
// DrawHand with the end points already known. With `Reach`, each stroke ends where it
// leaves it (TCanvas::LineTo with a reach).
void DrawHandSegment(TCanvas& Canvas, int X, int Y, const THandSegment& Segment, TColor Color,
                     int Width, const TRect* Reach = nullptr);

// The hands' end points about one centre, each worked out by the geometry's own code
// (extended precision, a sine and a cosine per point). The second hand keeps each of its
// 60 places once worked out (under 1 kB): after the first minute a tick works out none,
// and the sines' code stays cold. The minute and hour hands keep the last point they
// were asked for, worked out once a minute; a table of all their positions would hold
// some 30 kB all day for one sine a minute.
class THandPoints {
 public:
  // At a display scale the lengths and the pens grow by `Scale` (see ScaledLength).
  THandPoints(int X, int Y, double Scale = 1.0);

  int X() const { return x_; }
  int Y() const { return y_; }
  int SecondPenWidth() const { return second_pen_; }
  int MinuteHourPenWidth() const { return minute_hour_pen_; }

  THandSegment Second(unsigned second);
  THandSegment Minute(unsigned minute);
  THandSegment Hour(unsigned hour, unsigned minute);

 private:
  struct TSlot {
    unsigned Index = 0;
    bool Known = false;
    THandSegment Segment;
  };

  int x_;
  int y_;
  double scale_;
  int second_pen_;
  int minute_hour_pen_;
  std::array<TSlot, 60> seconds_{};
  TSlot minute_;
  TSlot hour_;
};

// Each takes the clock reading it draws from, so a caller reads the clock once per layer.
void DrawSecondHand(TCanvas& Canvas, THandPoints& Points, TDateTime Now, TColor HandColor);
void DrawHourMinuteHands(TCanvas& Canvas, THandPoints& Points, TDateTime Now, TColor HandColor);

}  // namespace velmora
