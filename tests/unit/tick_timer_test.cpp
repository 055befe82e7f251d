// The tick's arithmetic on a system's periodic timer (Windows'), played against a
// pretend system that takes or refuses each set as the case says.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "clock/tick.h"

namespace velmora {
namespace {

enum class Op {
  Arm,           // the shell arms `delay`; the system takes a set
  ArmRefused,    // the same, and the system refuses the set
  Fire,          // the timer's message arrives
  EndTick,       // the tick's handler returns
  Retry,         // the retry comes round; the system takes a set
  RetryRefused,  // the same, and the system refuses again
};

struct Step {
  Op op;
  double now;
  std::uint32_t delay;
  std::string outcome;  // what the backend does: "keep", "set N", "due N", "stop", "run", "-"
};

// Runs a step as the backend does and says what it did.
std::string Play(TTickTimer& t, const Step& s) {
  switch (s.op) {
    case Op::Arm:
    case Op::ArmRefused: {
      const auto period = t.Arm(s.now, s.delay);
      if (!period) return "keep";
      if (s.op == Op::ArmRefused) {
        t.Refused(s.now, *period);
        return "refused " + std::to_string(*period);
      }
      t.Armed(s.now, *period);
      return "set " + std::to_string(*period);
    }
    case Op::Fire:
      t.Fired(s.now);
      return "due " + std::to_string(static_cast<long>(t.DueMs()));
    case Op::EndTick:
      return t.StopAfterTick() ? "stop" : "run";
    case Op::Retry:
    case Op::RetryRefused: {
      const auto delay = t.RetryDelay(s.now);
      if (!delay) return "-";
      if (s.op == Op::RetryRefused) return "refused " + std::to_string(*delay);
      t.Armed(s.now, *delay);
      return "set " + std::to_string(*delay);
    }
  }
  return "?";
}

TEST(Win32TickTimer, CasesOfArmFireAndRetry) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    bool running_after;
    bool owed_after;
  };
  // Delays are in microseconds, to the boundary, as the shell asks; periods and due
  // times in milliseconds, as the system's timer takes them.
  const Case cases[] = {
      {"first arm sets its delay, the next tick a full period, then the timer is kept",
       {{Op::Arm, 0, 437'000, "set 437"},
        {Op::Fire, 437.2, 0, "due 874"},
        {Op::Arm, 437.3, 999'700, "set 1000"},
        {Op::EndTick, 437.4, 0, "run"},
        {Op::Fire, 1437.5, 0, "due 2437"},
        {Op::Arm, 1437.6, 999'400, "keep"},
        {Op::EndTick, 1437.7, 0, "run"}},
       true,
       false},
      {"a sub-millisecond delay rounds up: the timer never comes before the boundary",
       {{Op::Arm, 0, 436'200, "set 437"}, {Op::Fire, 437.1, 0, "due 874"}},
       true,
       false},
      {"early: a timer due before the aim, by however little, is set again",
       {{Op::Arm, 0, 1'000'000, "set 1000"},
        {Op::Fire, 1000, 0, "due 2000"},
        {Op::Arm, 1000, 1'000'000, "keep"},
        {Op::Arm, 1000, 1'000'001, "set 1001"}},
       true,
       false},
      {"late: a timer due up to 1 ms after the aim is kept, later re-arms",
       {{Op::Arm, 0, 1'000'000, "set 1000"},
        {Op::Fire, 1000.3, 0, "due 2000"},
        {Op::Arm, 1000.3, 999'000, "keep"},
        {Op::Arm, 1000.3, 998'600, "set 999"}},
       true,
       false},
      {"merged: periods missed while busy come as one message, due past now",
       {{Op::Arm, 0, 1'000'000, "set 1000"},
        {Op::Fire, 3500, 0, "due 4000"},
        {Op::Arm, 3500, 500'000, "keep"},
        {Op::EndTick, 3500, 0, "run"}},
       true,
       false},
      {"a message right on a later due time moves on by one more period",
       {{Op::Arm, 0, 1'000'000, "set 1000"}, {Op::Fire, 2000, 0, "due 3000"}},
       true,
       false},
      {"a tick that does not re-arm stops the timer; the next arm sets it again",
       {{Op::Arm, 0, 1'000'000, "set 1000"},
        {Op::Fire, 1000, 0, "due 2000"},
        {Op::EndTick, 1000, 0, "stop"},
        {Op::Arm, 1500, 1'000'000, "set 1000"}},
       true,
       false},
      {"an arm outside a tick aimed off the running timer replaces it",
       {{Op::Arm, 0, 1'000'000, "set 1000"}, {Op::Arm, 200, 1'000'000, "set 1000"}},
       true,
       false},
      {"delays below the system's minimum become the minimum",
       {{Op::Arm, 0, 3'000, "set 10"}, {Op::Fire, 10, 0, "due 20"}, {Op::Arm, 10, 10'000, "keep"}},
       true,
       false},
      {"refused: no timer is left running and the tick is owed",
       {{Op::Arm, 0, 1'000'000, "set 1000"},
        {Op::Fire, 1000, 0, "due 2000"},
        {Op::ArmRefused, 1000, 1'500'000, "refused 1500"},
        {Op::EndTick, 1000, 0, "run"}},
       false,
       true},
      {"retried: a refused retry stays owed; the next sets what is left, rounded up",
       {{Op::ArmRefused, 0, 1'000'000, "refused 1000"},
        {Op::RetryRefused, 250, 0, "refused 750"},
        {Op::Retry, 500.4, 0, "set 500"},
        {Op::Retry, 750, 0, "-"},
        {Op::Fire, 1000.5, 0, "due 1500"},
        {Op::Arm, 1000.6, 999'400, "set 1000"}},
       true,
       false},
      {"retried past the owed time: the minimum, so the tick comes at once",
       {{Op::ArmRefused, 0, 100'000, "refused 100"}, {Op::Retry, 250, 0, "set 10"}},
       true,
       false},
      {"an arm that the system takes after a refusal clears what was owed",
       {{Op::ArmRefused, 0, 1'000'000, "refused 1000"},
        {Op::Arm, 100, 900'000, "set 900"},
        {Op::Retry, 350, 0, "-"}},
       true,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTickTimer timer;
    for (std::size_t i = 0; i < c.steps.size(); ++i) {
      EXPECT_EQ(Play(timer, c.steps[i]), c.steps[i].outcome) << "step " << i;
    }
    EXPECT_EQ(timer.Running(), c.running_after);
    EXPECT_EQ(timer.Owed(), c.owed_after);
  }
}

}  // namespace
}  // namespace velmora
