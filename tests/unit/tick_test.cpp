#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "clock/face.h"
#include "clock/geometry.h"
#include "clock/hands.h"
#include "clock/tick.h"

namespace velmora {
namespace {

TDateTime At(unsigned h, unsigned m, unsigned s, unsigned ms = 0) {
  return EncodeTime(h, m, s, ms);
}

TEST(Tick, DelayAimsAtTheNextBoundaryAndEarlyFiresStayInTheirTick) {
  const struct {
    unsigned h, m, s, ms, us;
    std::uint32_t delay_us;
    unsigned timer_ms;  // rounded up: never before the boundary
  } kCases[] = {
      {10, 8, 30, 0, 0, 1'000'000, 1000},  // on the boundary: the next one, not this one
      {10, 8, 30, 0, 1, 999'999, 1000},   {10, 8, 30, 1, 0, 999'000, 999},
      {10, 8, 30, 20, 500, 979'500, 980}, {10, 8, 30, 500, 0, 500'000, 500},
      {10, 8, 30, 980, 999, 19'001, 20},  {10, 8, 30, 999, 0, 1'000, 1},
      {10, 8, 30, 999, 999, 1, 1},        {23, 59, 59, 999, 400, 600, 1},
      {0, 0, 0, 0, 0, 1'000'000, 1000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(::testing::Message() << c.ms << " ms " << c.us << " us");
    const std::uint32_t delay =
        NextTickDelayUs({At(c.h, c.m, c.s, c.ms), static_cast<std::uint16_t>(c.us)});
    EXPECT_EQ(delay, c.delay_us);
    EXPECT_EQ(TimerMsFor(delay), c.timer_ms);
  }
  // A bare time of day is on its millisecond.
  EXPECT_EQ(NextTickDelayUs(At(10, 8, 30, 250)), 750'000U);
  EXPECT_TRUE(SameTick(At(10, 8, 30, 0), At(10, 8, 30, 999)));
  EXPECT_FALSE(SameTick(At(10, 8, 30, 999), At(10, 8, 31, 0)));
  EXPECT_FALSE(SameTick(At(10, 8, 30), At(10, 9, 30)));  // another minute, the same second
  EXPECT_FALSE(SameTick(At(10, 8, 30), At(11, 8, 30)));
  EXPECT_TRUE(MinuteHandsDue(At(10, 9, 0), At(10, 8, 59, 999)));
  EXPECT_TRUE(MinuteHandsDue(At(10, 8, 0), At(9, 7, 0)));  // an hour and a minute in the tray
  EXPECT_FALSE(MinuteHandsDue(At(10, 8, 59, 999), At(10, 8, 0)));
}

// Hands out prepared readings in order; the last one repeats.
class ScriptedClock {
 public:
  explicit ScriptedClock(std::vector<TDateTime> readings)
      : left_(readings.begin(), readings.end()) {}
  TDateTime Read() {
    ++reads_;
    const TDateTime t = left_.front();
    if (left_.size() > 1) left_.pop_front();
    return t;
  }
  int reads() const { return reads_; }

 private:
  std::deque<TDateTime> left_;
  int reads_ = 0;
};

// A window in miniature: a shown one recomposes the whole face on every repaint.
class FakeWindow : public LayerRepaint {
 public:
  FakeWindow(ClockFace& face, bool shown) : face_(face), shown_(shown) {}
  void Repaint(TLayer layer) override {
    requests.push_back(layer);
    if (shown_) readings.push_back(face_.PaintFace(screen));
  }
  std::vector<TLayer> requests;
  std::vector<TDateTime> readings;  // what each paint drew from
  TBitmap screen{DesignClientWidth, DesignClientHeight};

 private:
  ClockFace& face_;
  bool shown_;
};

using L = TLayer;

TEST(Tick, RepaintsFollowTheMinuteComparisonOfTheTicksOneReading) {
  struct Case {
    const char* name;
    bool shown;
    TDateTime last;
    TDateTime now;  // the tick's reading
    std::vector<TLayer> expected;
    TDateTime last_after;
  };
  const Case cases[] = {
      // Shown: the second-hand repaint composes the whole face from the tick's reading,
      // so the minute rule then finds the hands current.
      {"shown, same minute", true, At(10, 41, 0), At(10, 41, 30), {L::PaintBox1}, At(10, 41, 30)},
      {"shown, the hands last drawn in the minute before",
       true,
       At(10, 41, 59, 999),
       At(10, 42, 0, 0),
       {L::PaintBox1},
       At(10, 42, 0, 0)},
      // Hidden: repaints paint nothing, so only the tick's reading counts.
      {"hours differ, minutes equal",
       false,
       At(10, 5, 30),
       At(11, 5, 10),
       {L::PaintBox1},
       At(10, 5, 30)},
      {"across midnight",
       false,
       At(23, 59, 59, 500),
       At(0, 0, 0, 400),
       {L::PaintBox1, L::PaintBox2},
       At(23, 59, 59, 500)},
      {"negative last time decodes as 00:05:45.6",
       false,
       -0.004,
       At(0, 5, 10),
       {L::PaintBox1},
       -0.004},
      {"negative last time, next minute",
       false,
       -0.004,
       At(0, 6, 0),
       {L::PaintBox1, L::PaintBox2},
       -0.004},
      // Clock set backwards: the next tick simply shows the new time.
      {"clock set backwards", true, At(10, 30, 0), At(9, 15, 20), {L::PaintBox1}, At(9, 15, 20)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedClock clock({At(1, 2, 3)});
    ClockFace face([&clock] { return clock.Read(); });
    face.DrawDial();
    face.LastHandsTime = c.last;
    FakeWindow window(face, c.shown);
    face.Timer1Timer(window, c.now);
    EXPECT_EQ(window.requests, c.expected);
    EXPECT_EQ(face.LastHandsTime, c.last_after);
    // The tick's paints draw from its reading: the face reads the clock itself not once.
    EXPECT_EQ(clock.reads(), 0);
    for (const TDateTime drawn : window.readings) EXPECT_EQ(drawn, c.now);
  }
}

TEST(Tick, PaintOutsideATickReadsTheClockOnceForAllHands) {
  ScriptedClock clock({At(10, 41, 59, 999), At(10, 42, 0, 0)});
  ClockFace face([&clock] { return clock.Read(); });
  face.DrawDial();
  FakeWindow window(face, true);
  window.Repaint(L::PaintBox1);  // an exposure
  EXPECT_EQ(clock.reads(), 1);
  EXPECT_EQ(face.LastHandsTime, At(10, 41, 59, 999));
  // A tick after it draws its own reading, not one kept from the tick before.
  face.Timer1Timer(window, At(10, 42, 1));
  window.Repaint(L::PaintBox1);
  EXPECT_EQ(clock.reads(), 2);
  EXPECT_EQ(window.readings,
            (std::vector<TDateTime>{At(10, 41, 59, 999), At(10, 42, 1), At(10, 42, 0)}));
}

TEST(Tick, ShownFaceShowsTheTicksReadingOnAllHands) {
  // The clock would say 10:41:59.999 by now; the tick read 10:42:00 and shows that.
  ScriptedClock clock({At(10, 41, 59, 999)});
  ClockFace face([&clock] { return clock.Read(); });
  face.DrawDial();
  FakeWindow window(face, true);
  face.Timer1Timer(window, At(10, 42, 0));

  const TDateTime fixed = At(10, 42, 0);
  ClockFace reference([fixed] { return fixed; });
  reference.DrawDial();
  TBitmap expected(DesignClientWidth, DesignClientHeight);
  reference.PaintFace(expected);
  EXPECT_EQ(window.screen, expected);
}

TEST(Tick, NewHandColourShowsOnlyAtTheNextPaint) {
  const TDateTime t = At(3, 0, 0);
  ClockFace face([t] { return t; });
  face.DrawDial();
  FakeWindow window(face, true);
  face.Timer1Timer(window, t);
  face.HandColor = clBlue;
  // At 3:00:00 the hour hand points right through (80, 58); the second and minute
  // hands point up through (61, 30).
  EXPECT_EQ(window.screen.Pixel(80, 58), clBlack);
  face.Timer1Timer(window, t);
  EXPECT_EQ(window.screen.Pixel(80, 58), clBlue);
  EXPECT_EQ(window.screen.Pixel(61, 30), clBlue);
}

// A face drawn straight from the geometry, nothing kept from one face to the next.
TBitmap GeometryFace(ClockFace& face, TDateTime at) {
  TBitmap out = face.Image1();
  TCanvas c(out);
  const int x = face.ClientWidth() / 2;
  const int y = face.ClientHeight() / 2;
  const TTimeFields t = DecodeTime(at);
  DrawHand(c, x, y, SecondHandAngle(t.Sec), SecondHandLength, face.HandColor, SecondHandPenWidth);
  DrawHand(c, x, y, MinuteHandAngle(t.Min), MinuteHandLength, face.HandColor, MinuteHourPenWidth);
  DrawHand(c, x, y, HourHandAngle(t.Hour, t.Min), HourHandLength, face.HandColor,
           MinuteHourPenWidth);
  return out;
}

// The composed face keeps each hand's last end points; every minute of the day and every
// second, worked out afresh or repainted from what was kept, must give the geometry's
// pixels, whichever reading came before.
TEST(Hands, KeptEndPointsDrawEveryTimeOfDayAsTheGeometryDoes) {
  struct Size {
    int w, h, step;  // step: minutes between faces
  };
  for (const Size size : {Size{DesignClientWidth, DesignClientHeight, 1}, Size{200, 151, 7}}) {
    TDateTime at = 0;
    ClockFace face([&at] { return at; }, size.w, size.h);
    face.HandColor = RGBColor(0xC0, 0x10, 0x20);
    face.DrawDial();
    TBitmap composed(size.w, size.h);
    // The second round walks the day backwards, each reading painted twice.
    for (const int step : {size.step, -size.step * 5}) {
      for (int i = 0; i < 24 * 60; i += std::abs(step)) {
        const unsigned minutes = static_cast<unsigned>(step > 0 ? i : 24 * 60 - 1 - i);
        const unsigned h = minutes / 60, m = minutes % 60, s = (minutes * 7) % 60;
        at = At(h, m, s);
        for (int repaint = 0; repaint < (step > 0 ? 1 : 2); ++repaint) {
          face.PaintFace(composed);
          ASSERT_EQ(composed, GeometryFace(face, at))
              << size.w << "x" << size.h << " at " << h << ":" << m << ":" << s;
        }
      }
    }
  }
}

TEST(Hands, StrokesEndAtTheGeometryPoints) {
  TBitmap b(DesignClientWidth, DesignClientHeight);
  TCanvas c(b);
  THandPoints points(61, 58);
  DrawHourMinuteHands(c, points, At(3, 0, 0), clBlue);
  // Hour hand at three: tip (91, 58) is left out, the pixel before it is drawn;
  // the tail runs to (55, 58).
  EXPECT_EQ(b.Pixel(89, 58), clBlue);
  EXPECT_EQ(b.Pixel(56, 58), clBlue);
  // Minute hand straight up to (61, 18).
  EXPECT_EQ(b.Pixel(61, 20), clBlue);
  EXPECT_EQ(b.Pixel(61, 14), clWhite);
}

}  // namespace
}  // namespace velmora
