// The clock's arithmetic: hand angles, hand segments and dial mark centres.
// Pure functions; nothing here draws.
#pragma once

#include <array>
#include <cstdint>

#include "core/types.h"

namespace velmora {

// 6.28318 and 3.14159 as the clock has always turned its hands, held in extended
// precision. Not 2*pi: the difference never moves a pixel, but the angles are
// reproduced exactly as stored.
inline constexpr long double TwoPiApprox = 6.28318L;
inline constexpr long double PiApprox = TwoPiApprox / 2;
inline constexpr int DialRadius = 50;

inline constexpr double SecondHandLength = 50.0;
inline constexpr double MinuteHandLength = 40.0;
inline constexpr double HourHandLength = 30.0;

struct TDialMark {
  TPoint Center;
  int HalfSize = 0;  // 3 for an hour mark, 1 for a minute mark
  friend constexpr bool operator==(const TDialMark&, const TDialMark&) = default;
};

inline constexpr int DialMarkCount = 72;

double SecondHandAngle(unsigned second);
// The seconds play no part: the minute hand jumps once a minute.
double MinuteHandAngle(unsigned minute);
// Half a degree per minute; hours 12-23 land on the points of hour - 12.
double HourHandAngle(unsigned hour, unsigned minute);

// Display scale: device pixels per pixel of the clock's own size (the display's dots
// per inch / 96). Every length below is given at scale 1 and grows with it.
//
// A length in device pixels, halves to even as every coordinate here rounds; a length
// of one pixel or more never falls below one device pixel.
int ScaledLength(int length, double scale);
// A window's side in device pixels, halves away from zero: how both systems size a
// window at a fractional scale, so the clock asks for what it will get.
int DeviceExtent(int length, double scale);

TPoint HandEndPoint(int x, int y, double angle, double length);
// A fifth of the length, on the opposite side of the centre.
TPoint HandTailPoint(int x, int y, double angle, double length);
TPoint DialMarkCenter(int cx, int cy, double degrees, double scale = 1.0);

// The 12 hour marks from twelve o'clock, then the 60 minute marks from one o'clock,
// so each minute mark at an hour lands on top of that hour mark.
std::array<TDialMark, DialMarkCount> DialMarks(int cx, int cy, double scale = 1.0);

}  // namespace velmora
