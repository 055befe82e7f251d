/*
 * Checks the clock's hand angles, hand end and tail points and dial marks against whole-pixel
 * offsets worked out separately from the code under test. Second hand, minute hand and minute
 * marks go through a table of the first quarter turn: FromTable picks a row and rotates it into
 * the right quarter, and Offset takes the dial centre off the real point so that the two compare
 * directly. The hour hand moves in half degrees, too fine for the table, so its test does its own
 * trigonometry. Literal points and angles then pin down chosen times and the drawing order of the
 * marks.
 */
#include "clock/geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace velmora {
namespace {

constexpr int kX = 61;
constexpr int kY = 58;

// First-quarter offsets (A, B) for L = 50 and 40, (a, b) for L/5 = 10 and 8, by degrees.
struct QuarterRow {
  // Clockwise from twelve o'clock, in steps of 6, one step per second or minute.
  int degrees;
  // A and a run sideways (sine), B and b up or down (cosine), rounded to whole pixels. At 6
  // degrees and length 50 the sine part is 5.23 and the cosine part 49.73, stored as 5 and 50.
  int A50, B50, A40, B40, a10, b10, a8, b8;
};
constexpr QuarterRow kQuarter[] = {
    {0, 0, 50, 0, 40, 0, 10, 0, 8},    {6, 5, 50, 4, 40, 1, 10, 1, 8},
    {12, 10, 49, 8, 39, 2, 10, 2, 8},  {18, 15, 48, 12, 38, 3, 10, 2, 8},
    {24, 20, 46, 16, 37, 4, 9, 3, 7},  {30, 25, 43, 20, 35, 5, 9, 4, 7},
    {36, 29, 40, 24, 32, 6, 8, 5, 6},  {42, 33, 37, 27, 30, 7, 7, 5, 6},
    {48, 37, 33, 30, 27, 7, 7, 6, 5},  {54, 40, 29, 32, 24, 8, 6, 6, 5},
    {60, 43, 25, 35, 20, 9, 5, 7, 4},  {66, 46, 20, 37, 16, 9, 4, 7, 3},
    {72, 48, 15, 38, 12, 10, 3, 8, 2}, {78, 49, 10, 39, 8, 10, 2, 8, 2},
    {84, 50, 5, 40, 4, 10, 1, 8, 1},   {90, 50, 0, 40, 0, 10, 0, 8, 0},
};

// Offset of the quarter table turned by q quarter turns: (dx, dy) -> (-dy, dx).
std::pair<int, int> Turn(int dx, int dy, int q) {
  // One turn takes (5, -50), the tip at 6 degrees, to (50, 5), the tip at 96 degrees.
  for (int i = 0; i < q; ++i) {
    // dx is overwritten before dy is computed, so its old value has to be kept.
    const int old_dx = dx;
    dx = -dy;
    dy = old_dx;
  }
  return {dx, dy};
}

// The offset of a point at `degrees` on the table, as screen offsets (x right, y down).
struct Expected {
  TPoint tip50, tip40, tail10, tail8;
};
Expected FromTable(int degrees) {
  // 96 degrees gives q = 1 and rest = 6. Since rest stays below 90, three o'clock is the 0 row
  // turned once, not the 90 row.
  const int q = degrees / 90;
  const int rest = degrees % 90;
  for (const QuarterRow& r : kQuarter) {
    if (r.degrees != rest) continue;
    auto at = [&](int dx, int dy) {
      auto [tx, ty] = Turn(dx, dy, q);
      return TPoint{tx, ty};
    };
    // Screen y grows downwards, so a tip in the first quarter has a negative y. The tail points
    // the opposite way, hence both signs flip.
    return {at(r.A50, -r.B50), at(r.A40, -r.B40), at(-r.a10, r.b10), at(-r.a8, r.b8)};
  }
  // Reached for an angle that is not a multiple of 6. The failure is recorded but does not stop
  // the test, which goes on with zero offsets.
  ADD_FAILURE() << "no table row for " << degrees;
  return {};
}

TPoint Offset(TPoint p) {
  return {p.X - kX, p.Y - kY};
}

TEST(Geometry, TurningRuleMatchesScreenQuarterTurn) {
  // A quarter turn clockwise takes straight up (0,-1) to straight right (1,0).
  auto [x, y] = Turn(0, -1, 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(y, 0);
}

TEST(Geometry, EverySecondAndMinuteMatchesTheOffsetTable) {
  for (unsigned s = 0; s < 60; ++s) {
    SCOPED_TRACE(s);
    const Expected e = FromTable(static_cast<int>(6 * s));
    const double a = SecondHandAngle(s);
    EXPECT_EQ(Offset(HandEndPoint(kX, kY, a, 50)), e.tip50);
    // The length passed is the hand's, 50; the tail comes out a fifth as long, 10.
    EXPECT_EQ(Offset(HandTailPoint(kX, kY, a, 50)), e.tail10);
    EXPECT_EQ(HandEndPoint(kX, kY, a, 50), DialMarkCenter(kX, kY, 6.0 * s));
    const double m = MinuteHandAngle(s);
    EXPECT_EQ(Offset(HandEndPoint(kX, kY, m, 40)), e.tip40);
    EXPECT_EQ(Offset(HandTailPoint(kX, kY, m, 40)), e.tail8);
  }
}

TEST(Geometry, HourHandForEveryHourAndMinuteAgreesWithHalfDegreeSteps) {
  for (unsigned h = 0; h < 24; ++h) {
    for (unsigned m = 0; m < 60; ++m) {
      const double a = HourHandAngle(h, m);
      // 15:30 gives 30 * 3 + 15 = 105 degrees. The reduction by 12 is done here because the
      // expected position repeats twice a day.
      const double d = 30.0 * (h % 12) + m / 2.0;
      const double rad = d * M_PI / 180.0;
      // The offset is rounded before the centre is added, as in the table. At 3:00 it is (30, 0),
      // so the tip is (91, 58).
      const TPoint tip{kX + static_cast<int>(std::nearbyint(30 * std::sin(rad))),
                       kY - static_cast<int>(std::nearbyint(30 * std::cos(rad)))};
      const TPoint tail{kX - static_cast<int>(std::nearbyint(6 * std::sin(rad))),
                        kY + static_cast<int>(std::nearbyint(6 * std::cos(rad)))};
      ASSERT_EQ(HandEndPoint(kX, kY, a, 30), tip) << h << ":" << m;
      ASSERT_EQ(HandTailPoint(kX, kY, a, 30), tail) << h << ":" << m;
      if (h >= 12) {
        const double a12 = HourHandAngle(h - 12, m);
        // Points are compared, not angles: an afternoon angle runs past a full turn, as the 12.55
        // expected for 23:59 below shows.
        ASSERT_EQ(HandEndPoint(kX, kY, a, 30), HandEndPoint(kX, kY, a12, 30));
        ASSERT_EQ(HandTailPoint(kX, kY, a, 30), HandTailPoint(kX, kY, a12, 30));
      }
    }
  }
}

TEST(Geometry, WorkedExamples) {
  enum Hand { kSecond, kMinute, kHour };
  struct Row {
    unsigned h, m, s;
    Hand hand;
    double angle;
    TPoint tip, tail;
  };
  const Row rows[] = {
      {0, 0, 0, kSecond, 0, {61, 8}, {61, 68}},
      {0, 0, 0, kMinute, 0, {61, 18}, {61, 66}},
      {0, 0, 0, kHour, 0, {61, 28}, {61, 64}},
      {3, 0, 0, kHour, 1.570795, {91, 58}, {55, 58}},
      {10, 10, 30, kSecond, 3.14159, {61, 108}, {61, 48}},
      {10, 10, 30, kMinute, 1.0471966667, {96, 38}, {54, 62}},
      {10, 10, 30, kHour, 5.3232497222, {36, 41}, {66, 61}},
      {6, 30, 45, kSecond, 4.712385, {11, 58}, {71, 58}},
      {6, 30, 45, kMinute, 3.14159, {61, 98}, {61, 50}},
      {6, 30, 45, kHour, 3.4033891667, {53, 87}, {63, 52}},
      {23, 59, 59, kSecond, 6.1784603333, {56, 8}, {62, 68}},
      {23, 59, 59, kMinute, 6.1784603333, {57, 18}, {62, 66}},
      {23, 59, 59, kHour, 12.5576333611, {61, 28}, {61, 64}},
      {15, 0, 0, kHour, 7.853975, {91, 58}, {55, 58}},
      {12, 0, 0, kHour, 6.28318, {61, 28}, {61, 64}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.h << ":" << r.m << ":" << r.s << " hand " << r.hand);
    double a = 0;
    double len = 0;
    switch (r.hand) {
      case kSecond:
        a = SecondHandAngle(r.s), len = 50;
        break;
      case kMinute:
        a = MinuteHandAngle(r.m), len = 40;
        break;
      case kHour:
        a = HourHandAngle(r.h, r.m), len = 30;
        break;
    }
    // The tolerance is tight enough to tell the approximate turn from the exact one: 12:00 expects
    // 6.28318, while twice M_PI is about 0.000005 larger.
    EXPECT_NEAR(a, r.angle, 1e-9);
    EXPECT_EQ(HandEndPoint(kX, kY, a, len), r.tip);
    EXPECT_EQ(HandTailPoint(kX, kY, a, len), r.tail);
  }
  // Half a turn is TwoPiApprox / 2, not pi.
  EXPECT_EQ(SecondHandAngle(30), static_cast<double>(TwoPiApprox / 2));
  EXPECT_NE(SecondHandAngle(30), M_PI);
}

TEST(Geometry, DialMarksInDrawingOrder) {
  const auto marks = DialMarks(kX, kY);
  const TPoint hours[] = {{61, 8},   {86, 15},  {104, 33}, {111, 58}, {104, 83}, {86, 101},
                          {61, 108}, {36, 101}, {18, 83},  {11, 58},  {18, 33},  {36, 15}};
  std::set<std::pair<int, int>> hour_centres, minute_centres;
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(marks[i].Center, hours[i]) << i;
    EXPECT_EQ(marks[i].HalfSize, 3);
    hour_centres.insert({marks[i].Center.X, marks[i].Center.Y});
  }
  for (int i = 0; i < 60; ++i) {
    // The 12 hour marks come first, so the minute marks fill indexes 12 to 71.
    const TDialMark& mark = marks[12 + i];
    // Minute marks start at one o'clock and wrap past twelve: i = 55 gives 360, taken to 0, and i
    // = 59 gives 24.
    const int degrees = (30 + 6 * i) % 360;
    EXPECT_EQ(mark.HalfSize, 1);
    EXPECT_EQ(mark.Center, DialMarkCenter(kX, kY, degrees));
    const Expected e = FromTable(degrees);
    EXPECT_EQ(Offset(mark.Center), e.tip50) << degrees;
    minute_centres.insert({mark.Center.X, mark.Center.Y});
  }
  // The sets drop duplicates, so full sizes prove that no two marks of one kind share a centre.
  // They are kept apart because a minute mark can lie on an hour mark.
  EXPECT_EQ(hour_centres.size(), 12u);
  EXPECT_EQ(minute_centres.size(), 60u);
  EXPECT_EQ(marks[12].Center, hours[1]);  // first minute mark at one o'clock
  EXPECT_EQ(marks[71].Center, DialMarkCenter(kX, kY, 24));
}

}  // namespace
}  // namespace velmora
