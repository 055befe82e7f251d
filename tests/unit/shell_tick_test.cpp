#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "shell/Unit1.h"
#include "tests/support/shell_fixture.h"

namespace velmora {
namespace {

using testing::ShellTest;

std::string Hms(TDateTime t) {
  const TTimeFields f = DecodeTime(t);
  return std::to_string(f.Hour) + ":" + std::to_string(f.Min) + ":" + std::to_string(f.Sec);
}

TEST_F(ShellTest, TickShowsEachSecondOnceWhetherTheTimerIsEarlyExactOrLate) {
  Start();  // 10:08:30.500, and the first showing drew 10:8:30
  ASSERT_EQ(fake.TimerDelays.back(), 500U);
  const struct {
    const char* what;
    unsigned h, m, s, ms;  // the reading when the timer fires
    const char* shown;     // nullptr: the second has not changed, nothing is drawn
    unsigned next_delay;
  } kScript[] = {
      {"exact", 10, 8, 31, 0, "10:8:31", 1000},
      {"late", 10, 8, 32, 16, "10:8:32", 984},
      {"early", 10, 8, 32, 990, nullptr, 10},
      {"then on time", 10, 8, 33, 2, "10:8:33", 998},
      {"early by half a second", 10, 8, 33, 500, nullptr, 500},
      {"very late: 34 had no tick", 10, 8, 35, 300, "10:8:35", 700},
      {"clock set back an hour", 9, 8, 36, 0, "9:8:36", 1000},
      {"clock set back within the second", 9, 8, 36, 400, nullptr, 600},
      {"then on time", 9, 8, 37, 0, "9:8:37", 1000},
      {"eight hours suspended: the same second field", 17, 8, 37, 250, "17:8:37", 750},
      {"then on time", 17, 8, 38, 0, "17:8:38", 1000},
  };
  for (const auto& step : kScript) {
    SCOPED_TRACE(step.what);
    const std::size_t paints = fake.PaintTimes.size();
    fake.FireTimerAt(EncodeTime(step.h, step.m, step.s, step.ms));
    if (step.shown == nullptr) {
      EXPECT_EQ(fake.PaintTimes.size(), paints);
    } else {
      ASSERT_EQ(fake.PaintTimes.size(), paints + 1);
      EXPECT_EQ(Hms(fake.PaintTimes.back()), step.shown);
    }
    EXPECT_EQ(fake.TimerDelays.back(), step.next_delay);
  }
}

TEST_F(ShellTest, EverySecondShowsOnceThoughTheTimerIsEarlyOrLate) {
  Start();
  // The system's timer is coarse: it fires up to a scheduler slice early or late, and
  // now and then the thread is busy for a while.
  const int kJitter[] = {16, -15, 3, 0, 15, -8, 400, 16, 16, 16, -15, -15, 9, 250, 1, -1};
  constexpr std::int64_t kMsPerDay = 86'400'000;
  std::int64_t now_ms = ((10 * 60 + 8) * 60 + 30) * 1000 + 500;
  std::vector<std::int64_t> shown{now_ms / 1000};
  for (int tick = 0; tick < 400; ++tick) {
    // A timer never fires before it was set.
    const std::int64_t delay = fake.TimerDelays.back();
    now_ms += std::max<std::int64_t>(0, delay + kJitter[tick % std::size(kJitter)]);
    const std::size_t paints = fake.PaintTimes.size();
    fake.FireTimerAt(static_cast<double>(now_ms) / kMsPerDay);
    if (fake.PaintTimes.size() > paints) shown.push_back(now_ms / 1000);
  }
  // No jitter here reaches a whole second: every second shows, each once.
  ASSERT_GT(shown.size(), 250U);
  for (std::size_t i = 1; i < shown.size(); ++i) {
    ASSERT_EQ(shown[i], shown[i - 1] + 1) << "paint " << i;
  }
}

TEST_F(ShellTest, TickArmsTheNextThenRepaintsAndAMinuteChangeRepaintsAgain) {
  Start();
  // Armed first: the paint's own time must not delay the next tick.
  fake.FireTimerAt(EncodeTime(10, 8, 31, 20));
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ArmTimer(980)", "RepaintFormArea"}));
  EXPECT_EQ(form->Face().LastHandsTime, fake.Now);

  // The hands were last drawn in another minute (here: the face was hidden).
  form->Face().LastHandsTime = EncodeTime(10, 7, 59, 0);
  fake.HideForm();
  fake.Calls.clear();
  fake.FireTimer();
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"ArmTimer(1000)", "RepaintFormArea", "RepaintFormArea"}));
}

TEST_F(ShellTest, RefusedReArmIsReportedOnceAndRetriedUntilTheClockTicksAgain) {
  Start();
  fake.TimerFails = true;
  fake.FireTimer();
  EXPECT_EQ(fake.ErrorBoxes, (std::vector<std::string>{"Not enough timers available."}));
  EXPECT_FALSE(fake.TimerArmed);

  // Whatever reaches the clock meanwhile tries again, and a refusal says nothing more.
  fake.Events->OnTrayClick();     // the menu opens
  fake.Events->OnMenuCommand(2);  // About
  fake.Events->OnTrayAppeared();
  EXPECT_EQ(fake.TimerRefusals, 4);
  EXPECT_EQ(fake.ErrorBoxes.size(), 1U);
  fake.TimerFails = false;
  fake.Events->OnTrayGone();
  EXPECT_TRUE(fake.TimerArmed);
  fake.FireTimer();
  EXPECT_TRUE(fake.TimerArmed);

  // Nothing reaches the clock at all: the backend's own retry brings the tick back.
  fake.TimerFails = true;
  fake.FireTimer();
  EXPECT_EQ(fake.ErrorBoxes.size(), 2U);  // a new failure is news again
  fake.BackendRetriesTimer();
  EXPECT_FALSE(fake.TimerArmed);
  fake.TimerFails = false;
  fake.BackendRetriesTimer();
  ASSERT_TRUE(fake.TimerArmed);
  const std::size_t paints = fake.PaintTimes.size();
  fake.FireTimer();
  EXPECT_GT(fake.PaintTimes.size(), paints);
  EXPECT_TRUE(fake.TimerArmed);
  EXPECT_EQ(fake.ErrorBoxes.size(), 2U);
}

TEST_F(ShellTest, PaintFailureIsReportedAfterThePaintAndOnce) {
  Start();
  fake.PaintClockError = "Out of system resources";
  // The system's own paints read the clock for themselves (a tick's paint draws from
  // the tick's reading): a minute of them, each followed by an event the clock gets
  // (the fake fails the test if a box opens inside a paint).
  for (int second = 0; second < 60; ++second) {
    fake.PaintNow();
    fake.Events->OnTrayAppeared();
  }
  EXPECT_EQ(fake.ErrorBoxes, (std::vector<std::string>{"Out of system resources."}));
  EXPECT_TRUE(fake.TimerArmed);

  // Once a paint succeeds, the same failure later is news again.
  fake.FireTimer();
  EXPECT_EQ(fake.ErrorBoxes.size(), 1U);
  fake.PaintNow();  // a system paint: reported at the next event the clock gets
  EXPECT_EQ(fake.ErrorBoxes.size(), 1U);
  fake.Events->OnTrayAppeared();
  EXPECT_EQ(fake.ErrorBoxes.size(), 2U);
}

TEST_F(ShellTest, EachTickReadsTheClockOnceAndAimsToTheMicrosecond) {
  Start();  // 10:08:30.500
  const struct {
    const char* what;
    bool shown;          // the window is shown when the timer fires
    TTimeReading at;     // the reading when the timer fires
    bool stale_hands;    // the hands were last drawn in another minute
    std::uint32_t next;  // the delay asked for, in microseconds
  } kScript[] = {
      {"on time, the sub-millisecond part kept",
       true,
       {EncodeTime(10, 8, 31, 0), 250},
       false,
       999'750},
      {"early: the rest of the second, no paint",
       true,
       {EncodeTime(10, 8, 31, 999), 800},
       false,
       200},
      {"a new minute, hands drawn in the old one",
       true,
       {EncodeTime(10, 9, 0, 1), 0},
       true,
       999'000},
      {"hidden, a new minute: two repaints", false, {EncodeTime(10, 10, 0, 0), 3}, true, 999'997},
  };
  for (const auto& step : kScript) {
    SCOPED_TRACE(step.what);
    if (!step.shown) fake.HideForm();
    if (step.stale_hands) form->Face().LastHandsTime = EncodeTime(10, 7, 59, 0);
    const int before = fake.Readings;
    fake.FireTimerAt(step.at);
    EXPECT_EQ(fake.Readings - before, 1);
    EXPECT_EQ(fake.TimerDelaysUs.back(), step.next);
  }
  // A paint the system asks for reads once, for all three hands.
  fake.ShowForm();
  const int before = fake.Readings;
  fake.PaintNow();
  EXPECT_EQ(fake.Readings - before, 1);
  // The timer as a millisecond timer comes: rounded up, it lands after the boundary.
  fake.FireTimer();
  EXPECT_EQ(fake.Now, EncodeTime(10, 10, 1, 0));
  EXPECT_EQ(fake.NowMicro, 3);
  EXPECT_EQ(fake.TimerDelaysUs.back(), 999'997U);
}

TEST_F(ShellTest, FailureToPresentIsTheShellsToReportOnce) {
  Start();
  fake.PaintNow();
  const TBitmap shown = fake.LastFrame;
  // The backend cannot put the face on the screen (out of memory for its copy): the
  // paint returns normally, the screen keeps the last face, and the shell reports it
  // after the repaint that asked for it, once however often it fails.
  fake.PresentError = "Out of memory";
  for (int second = 0; second < 5; ++second) {
    fake.FireTimer();
    EXPECT_EQ(fake.ErrorBoxes.size(), 1U) << second;
  }
  fake.PaintNow();
  EXPECT_EQ(fake.ErrorBoxes, (std::vector<std::string>{"Out of memory."}));
  EXPECT_EQ(fake.LastFrame, shown);
  EXPECT_TRUE(fake.TimerArmed);

  fake.PresentError.reset();
  fake.FireTimer();
  EXPECT_NE(fake.LastFrame, shown);
  EXPECT_EQ(fake.ErrorBoxes.size(), 1U);
}

TEST_F(ShellTest, WindowColourShowsWhereTheDialDoesNotReach) {
  Start();
  // A client area the system made larger than the one the face was laid out for.
  fake.Size.ClientWidth += 7;
  fake.Size.ClientHeight += 5;
  fake.PaintNow();
  const TBitmap& frame = fake.LastFrame;
  ASSERT_EQ(frame.Width(), 130);
  ASSERT_EQ(frame.Height(), 122);
  EXPECT_EQ(frame.Pixel(40, 80), clWhite);  // the dial square, empty picture
  EXPECT_EQ(frame.Pixel(125, 10), testing::FakeBtnFace);
  EXPECT_EQ(frame.Pixel(10, 120), testing::FakeBtnFace);
}

TEST_F(ShellTest, PaintComposesDialThenHandsInTheHandColour) {
  Start();
  form->Face().HandColor = 0x0000FF;
  fake.PaintNow();
  const TBitmap& frame = fake.LastFrame;
  EXPECT_EQ(frame.Width(), 123);
  EXPECT_EQ(frame.Height(), 117);
  // 10:08:30: second hand straight down, minute hand up right, hour hand up left.
  EXPECT_TRUE(testing::ColorNear(frame, 61, 90, 0x0000FF));
  EXPECT_TRUE(testing::ColorNear(frame, 76, 45, 0x0000FF));
  EXPECT_TRUE(testing::ColorNear(frame, 49, 50, 0x0000FF));
  EXPECT_EQ(frame.Pixel(40, 80), clWhite);  // the dial square, empty picture
}

}  // namespace
}  // namespace velmora
