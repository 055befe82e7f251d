// Drawing the hands: each one a stroke to its tip and a short tail behind the centre.
#pragma once

#include "core/canvas.h"
#include "core/datetime.h"
#include "core/types.h"

namespace velmora {

inline constexpr int SecondHandPenWidth = 1;
inline constexpr int MinuteHourPenWidth = 3;

void DrawHand(TCanvas& Canvas, int X, int Y, double Angle, double Length, TColor Color, int Width);

// Each takes the clock reading it draws from, so a caller reads the clock once per layer.
void DrawSecondHand(TCanvas& Canvas, int X, int Y, TDateTime Now, TColor HandColor);
void DrawHourMinuteHands(TCanvas& Canvas, int X, int Y, TDateTime Now, TColor HandColor);

}  // namespace velmora
