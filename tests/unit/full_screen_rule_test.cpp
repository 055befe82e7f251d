/*
 * Pins down, with tables of plain values and no real window, when a box covers a monitor and which
 * band move follows from what is in front. The second table reuses the boxes of the first and
 * always asks about the left monitor, so a program filling the right one counts like an ordinary
 * window.
 */
#include <gtest/gtest.h>

#include "core/full_screen_rule.h"

namespace velmora {
namespace {

// Right and bottom are exclusive, so the two monitors meet at x = 1920 without sharing a column.
constexpr TScreenBox kLeft{0, 0, 1920, 1080};
constexpr TScreenBox kRight{1920, 0, 3200, 1024};

// Covering means reaching every edge or beyond, not being equal: {-8, -31, 1928, 1088} passes
// since -8 <= 0, -31 <= 0, 1928 >= 1920 and 1088 >= 1080. An empty monitor is never covered, even
// by a box that contains it.
TEST(FullScreenRule, CoversOnlyTheWholeMonitor) {
  const struct {
    const char* what;
    TScreenBox area;
    TScreenBox monitor;
    bool covers;
  } kCases[] = {
      {"exactly the monitor", kLeft, kLeft, true},
      {"a caption pushed off the top", {-8, -31, 1928, 1088}, kLeft, true},
      {"the second monitor exactly", kRight, kRight, true},
      {"one pixel short on the right", {0, 0, 1919, 1080}, kLeft, false},
      {"one pixel short at the bottom", {0, 0, 1920, 1079}, kLeft, false},
      {"starting one pixel in", {1, 0, 1920, 1080}, kLeft, false},
      {"a maximised window's client area above a taskbar", {0, 23, 1920, 1040}, kLeft, false},
      {"full screen on the other monitor", kRight, kLeft, false},
      {"across both monitors", {0, 0, 3200, 1080}, kRight, true},
      {"an empty monitor", kLeft, {0, 0, 0, 0}, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CoversMonitor(c.area, c.monitor), c.covers);
  }
}

TEST(FullScreenRule, StepsAsideOnlyForAFullScreenProgramInFront) {
  const TForegroundLook full{true, false, kLeft, false};
  // Differs from the one above only in the last flag, which turns Stay into StepAside when topmost
  // is already false.
  const TForegroundLook full_beneath{true, false, kLeft, true};
  const TForegroundLook other_monitor{true, false, kRight, true};
  const TForegroundLook window{true, false, {100, 100, 900, 700}, true};
  // Same box as a full-screen program; the second flag alone keeps it from counting as one.
  const TForegroundLook desktop{true, true, kLeft, true};
  const TForegroundLook none{};
  const struct {
    const char* what;
    TForegroundLook foreground;
    bool topmost;
    // Overrides the rest: with a box open the answer is Stay, even where the same look would
    // otherwise give StepAside or Topmost.
    bool modal;
    TBandMove move;
  } kCases[] = {
      {"full screen in front", full, true, false, TBandMove::StepAside},
      {"full screen in front, already aside", full, false, false, TBandMove::Stay},
      {"aside but still above full screen", full_beneath, false, false, TBandMove::StepAside},
      {"full screen on another monitor", other_monitor, true, false, TBandMove::Stay},
      {"back from full screen on another monitor", other_monitor, false, false, TBandMove::Topmost},
      {"an ordinary window in front", window, true, false, TBandMove::Stay},
      {"an ordinary window after full screen", window, false, false, TBandMove::Topmost},
      {"the desktop clicked", desktop, true, false, TBandMove::Stay},
      {"the desktop after full screen", desktop, false, false, TBandMove::Topmost},
      {"no foreground window after full screen", none, false, false, TBandMove::Topmost},
      {"a box open, full screen in front", full, true, true, TBandMove::Stay},
      {"a box open, nothing full screen", window, false, true, TBandMove::Stay},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(BandMoveFor(c.foreground, kLeft, c.topmost, c.modal), c.move);
  }
}

}  // namespace
}  // namespace velmora
