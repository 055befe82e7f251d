#include "clock/hands.h"

#include "clock/geometry.h"

namespace velmora {

void DrawHand(TCanvas& Canvas, int X, int Y, double Angle, double Length, TColor Color, int Width) {
  Canvas.Pen.SetWidth(Width);
  Canvas.Pen.Mode = TPenMode::pmCopy;
  Canvas.Pen.Color = Color;
  const TPoint tip = HandEndPoint(X, Y, Angle, Length);
  Canvas.MoveTo(X, Y);
  Canvas.LineTo(tip.X, tip.Y);
  const TPoint tail = HandTailPoint(X, Y, Angle, Length);
  Canvas.MoveTo(X, Y);
  Canvas.LineTo(tail.X, tail.Y);
}

void DrawSecondHand(TCanvas& Canvas, int X, int Y, TDateTime Now, TColor HandColor) {
  const TTimeFields t = DecodeTime(Now);
  DrawHand(Canvas, X, Y, SecondHandAngle(t.Sec), SecondHandLength, HandColor, SecondHandPenWidth);
}

void DrawHourMinuteHands(TCanvas& Canvas, int X, int Y, TDateTime Now, TColor HandColor) {
  const TTimeFields t = DecodeTime(Now);
  DrawHand(Canvas, X, Y, MinuteHandAngle(t.Min), MinuteHandLength, HandColor, MinuteHourPenWidth);
  DrawHand(Canvas, X, Y, HourHandAngle(t.Hour, t.Min), HourHandLength, HandColor,
           MinuteHourPenWidth);
}

}  // namespace velmora
