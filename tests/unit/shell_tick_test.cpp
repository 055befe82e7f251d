#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/datetime.h"
#include "shell/Unit1.h"
#include "tests/support/shell_fixture.h"

namespace velmora {
namespace {

using testing::ShellTest;

TEST(ShellTick, DelayAimsJustPastTheNextSecond) {
  const struct {
    unsigned h, m, s, ms;
    unsigned delay;
  } kCases[] = {
      {10, 8, 30, 0, 1020},  // on the boundary: the next one, not this one
      {10, 8, 30, 1, 1019}, {10, 8, 30, 19, 1001}, {10, 8, 30, 20, 1000}, {10, 8, 30, 500, 520},
      {10, 8, 30, 980, 40}, {10, 8, 30, 999, 21},  {23, 59, 59, 999, 21}, {0, 0, 0, 0, 1020},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.ms);
    EXPECT_EQ(NextTickDelayMs(EncodeTime(c.h, c.m, c.s, c.ms)), c.delay);
  }
}

TEST_F(ShellTest, EverySecondShowsOnceThoughTheTimerIsEarlyOrLate) {
  Start();
  // The system's timer is coarse: it fires up to a scheduler slice early or late, and
  // now and then the thread is busy for a while.
  const int kJitter[] = {16, -15, 3, 0, 15, -8, 400, 16, 16, 16, -15, -15, 9, 250, 1};
  constexpr std::int64_t kMsPerDay = 86'400'000;
  std::int64_t now_ms = ((10 * 60 + 8) * 60 + 30) * 1000 + 500;
  fake.Now = static_cast<double>(now_ms) / kMsPerDay;
  std::vector<int> shown;
  for (int tick = 0; tick < 300; ++tick) {
    now_ms += fake.TimerDelays.back() + kJitter[tick % std::size(kJitter)];
    fake.Now = static_cast<double>(now_ms) / kMsPerDay;
    const std::size_t paints = fake.PaintTimes.size();
    fake.FireTimer();
    ASSERT_GT(fake.PaintTimes.size(), paints);
    shown.push_back(DecodeTime(fake.PaintTimes.back()).Sec);
  }
  for (std::size_t i = 1; i < shown.size(); ++i) {
    ASSERT_EQ(shown[i], (shown[i - 1] + 1) % 60) << "tick " << i;
  }
}

TEST_F(ShellTest, TickRepaintsThenArmsTheNextAndAMinuteChangeRepaintsAgain) {
  Start();
  fake.Now = EncodeTime(10, 8, 31, 20);
  fake.FireTimer();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"RepaintForm", "ArmTimer(1000)"}));
  EXPECT_EQ(form->Face().LastHandsTime, fake.Now);

  // The hands were last drawn in another minute (here: the face was hidden).
  form->Face().LastHandsTime = EncodeTime(10, 7, 59, 0);
  fake.HideForm();
  fake.Calls.clear();
  fake.FireTimer();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"RepaintForm", "RepaintForm", "ArmTimer(1000)"}));
}

TEST_F(ShellTest, RefusedReArmIsReportedOnceAndRetriedUntilTheClockTicksAgain) {
  Start();
  fake.TimerFails = true;
  fake.FireTimer();
  EXPECT_EQ(fake.ErrorBoxes, (std::vector<std::string>{"Not enough timers available."}));
  EXPECT_FALSE(fake.TimerArmed);

  // Whatever reaches the clock meanwhile tries again, and a refusal says nothing more.
  fake.Events->OnTrayCallback(TrayIconId, 0x200);  // the mouse passes over the icon
  fake.Events->OnMenuCommand(2);                   // About
  fake.Events->OnTaskbarCreated();
  EXPECT_EQ(fake.TimerRefusals, 4);
  EXPECT_EQ(fake.ErrorBoxes.size(), 1U);
  fake.TimerFails = false;
  fake.Events->OnTrayCallback(TrayIconId, 0x200);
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
