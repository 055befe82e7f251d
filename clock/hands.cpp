/*
 * Turns a clock reading into pen strokes for the three hands. The drawing functions decode the
 * reading, ask THandPoints for the tip and tail about its centre, and stroke to both with the pen
 * width it scaled. THandPoints computes a segment only when the slot does not already hold the
 * index asked for, so a lookup may change the object.
 */
#include "clock/hands.h"

#include <algorithm>

#include "clock/geometry.h"

namespace velmora {

THandSegment HandSegment(int X, int Y, double Angle, double Length) {
  return {HandEndPoint(X, Y, Angle, Length), HandTailPoint(X, Y, Angle, Length)};
}

TRect HandBox(int X, int Y, const THandSegment& Segment, int Width) {
  const int w = std::max(1, Width);
  // The division truncates toward zero, so an even width has its extra pixel to the right and
  // below: width 3 covers offsets -1 to 1, width 2 covers 0 to 1.
  const int lo = -(w - 1) / 2;
  const int hi = lo + w - 1;
  return {std::min({X, Segment.Tip.X, Segment.Tail.X}) + lo,
          std::min({Y, Segment.Tip.Y, Segment.Tail.Y}) + lo,
          std::max({X, Segment.Tip.X, Segment.Tail.X}) + hi + 1,
          std::max({Y, Segment.Tip.Y, Segment.Tail.Y}) + hi + 1};
}

void DrawHandSegment(TCanvas& Canvas, int X, int Y, const THandSegment& Segment, TColor Color,
                     int Width, const TRect* Reach) {
  Canvas.Pen.SetWidth(Width);
  Canvas.Pen.Color = Color;
  for (const TPoint end : {Segment.Tip, Segment.Tail}) {
    Canvas.MoveTo(X, Y);
    if (Reach != nullptr) {
      Canvas.LineTo(end.X, end.Y, *Reach);
    } else {
      Canvas.LineTo(end.X, end.Y);
    }
  }
}

void DrawHand(TCanvas& Canvas, int X, int Y, double Angle, double Length, TColor Color, int Width) {
  DrawHandSegment(Canvas, X, Y, HandSegment(X, Y, Angle, Length), Color, Width);
}

namespace {

template <typename Compute>
THandSegment Cached(auto& slot, unsigned index, unsigned count, Compute compute) {
  // Fields outside the day's range never come from DecodeTime; work them out afresh.
  if (index >= count) return compute();
  // Known tells an unfilled slot from one filled for index 0; without it second 0 would get the
  // default segment.
  if (!slot.Known || slot.Index != index) {
    slot.Segment = compute();
    slot.Index = index;
    slot.Known = true;
  }
  return slot.Segment;
}

}  // namespace

THandPoints::THandPoints(int X, int Y, double Scale)
    : x_(X),
      y_(Y),
      scale_(Scale),
      second_pen_(ScaledLength(velmora::SecondHandPenWidth, Scale)),
      minute_hour_pen_(ScaledLength(velmora::MinuteHourPenWidth, Scale)) {}

// A length times 1.0 is the length itself, so scale 1 draws what it always has.
THandSegment THandPoints::Second(unsigned second) {
  // An out-of-range second borrows slot 0 only to have a reference to pass; Cached returns before
  // reading or writing it.
  TSlot& slot = seconds_[second < seconds_.size() ? second : 0];
  return Cached(slot, second, 60, [&] {
    return HandSegment(x_, y_, SecondHandAngle(second), SecondHandLength * scale_);
  });
}

THandSegment THandPoints::Minute(unsigned minute) {
  return Cached(minute_, minute, 60, [&] {
    return HandSegment(x_, y_, MinuteHandAngle(minute), MinuteHandLength * scale_);
  });
}

THandSegment THandPoints::Hour(unsigned hour, unsigned minute) {
  // The minute of the day, so 13:05 gives 785. Both fields are checked first, since hour 1 with
  // minute 65 would give 125, the index of 02:05; a field out of range gives 1440, which Cached
  // never stores.
  const unsigned index = hour < 24 && minute < 60 ? hour * 60 + minute : 24 * 60;
  return Cached(hour_, index, 24 * 60, [&] {
    return HandSegment(x_, y_, HourHandAngle(hour, minute), HourHandLength * scale_);
  });
}

void DrawSecondHand(TCanvas& Canvas, THandPoints& Points, TDateTime Now, TColor HandColor) {
  const TTimeFields t = DecodeTime(Now);
  DrawHandSegment(Canvas, Points.X(), Points.Y(), Points.Second(t.Sec), HandColor,
                  Points.SecondPenWidth());
}

void DrawHourMinuteHands(TCanvas& Canvas, THandPoints& Points, TDateTime Now, TColor HandColor) {
  const TTimeFields t = DecodeTime(Now);
  DrawHandSegment(Canvas, Points.X(), Points.Y(), Points.Minute(t.Min), HandColor,
                  Points.MinuteHourPenWidth());
  DrawHandSegment(Canvas, Points.X(), Points.Y(), Points.Hour(t.Hour, t.Min), HandColor,
                  Points.MinuteHourPenWidth());
}

}  // namespace velmora
