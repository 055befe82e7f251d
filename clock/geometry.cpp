#include "clock/geometry.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// Nearest integer, halves to even: the rounding mode every computation here runs in.
std::int32_t Round(long double v) {
  return static_cast<std::int32_t>(std::nearbyint(v));
}

}  // namespace

int ScaledLength(int length, double scale) {
  const std::int32_t scaled = Round(static_cast<long double>(length) * scale);
  return length >= 1 ? std::max<std::int32_t>(scaled, 1) : scaled;
}

int DeviceExtent(int length, double scale) {
  return static_cast<int>(std::lround(static_cast<long double>(length) * scale));
}

// Each angle is formed in extended precision, product first, then stored as a double.
double SecondHandAngle(unsigned second) {
  return static_cast<double>((static_cast<long double>(second) * TwoPiApprox) / 60);
}

double MinuteHandAngle(unsigned minute) {
  return static_cast<double>((static_cast<long double>(minute) * TwoPiApprox) / 60);
}

double HourHandAngle(unsigned hour, unsigned minute) {
  const long double hours = static_cast<long double>(hour) + static_cast<long double>(minute) / 60;
  return static_cast<double>((hours * TwoPiApprox) / 12);
}

TPoint HandEndPoint(int x, int y, double angle, double length) {
  const long double a = angle;
  return {Round(x + std::sin(a) * length), Round(y - std::cos(a) * length)};
}

TPoint HandTailPoint(int x, int y, double angle, double length) {
  const long double a = angle;
  return {Round(x - (std::sin(a) * length) / 5), Round(y + (std::cos(a) * length) / 5)};
}

TPoint DialMarkCenter(int cx, int cy, double degrees, double scale) {
  const long double r = (PiApprox * degrees) / 180;  // kept extended, never stored as double
  // At scale 1 the radius is exactly 50, so the marks land where they always have.
  const long double radius = DialRadius * static_cast<long double>(scale);
  return {Round(cx + std::sin(r) * radius), Round(cy - std::cos(r) * radius)};
}

std::array<TDialMark, DialMarkCount> DialMarks(int cx, int cy, double scale) {
  std::array<TDialMark, DialMarkCount> marks{};
  const int hour_size = ScaledLength(3, scale);
  const int minute_size = ScaledLength(1, scale);
  std::size_t n = 0;
  for (int hour = 0; hour < 12; ++hour) {
    marks[n++] = {DialMarkCenter(cx, cy, hour * 30.0, scale), hour_size};
  }
  for (int i = 0; i < 60; ++i) {
    const int degrees = (30 + 6 * i) % 360;
    marks[n++] = {DialMarkCenter(cx, cy, degrees, scale), minute_size};
  }
  return marks;
}

}  // namespace velmora
