// Where the Linux clock and its boxes go when the screens change under them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/work_area.h"

namespace velmora::qt {
namespace {

struct TCase {
  std::string name;
  TRect window;
  // May be empty, or hold empty rectangles; neither gives the window a place to go.
  std::vector<TRect> areas;
  TPoint want;
};

// The clock is 123 x 117.
TRect Clock(int x, int y) {
  // Right and bottom lie one past the last pixel, so a window touching the right edge of a 1280
  // wide screen has x = 1280 - 123 = 1157.
  return {x, y, x + 123, y + 117};
}

TEST(KeepInsideWorkAreas, MovesTheLeastDistanceIntoTheNearestArea) {
  const TRect left{0, 0, 1280, 800};
  const TRect right{1280, 0, 2560, 800};
  // The distance moved decides between areas. At x = 1250 the window needs 30 pixels to clear the
  // seam at 1280 rightwards but 93 leftwards, so it goes right; at 1200 it is 80 against 43, so it
  // goes left. Vertically, y = -80 is 37 from fitting above and 80 from fitting below, while y =
  // -50 is 67 against 50.
  const std::vector<TCase> cases = {
      {"wholly inside stays", Clock(500, 300), {left}, {500, 300}},
      {"inside the second screen stays", Clock(2000, 100), {left, right}, {2000, 100}},
      {"at its very edge stays", Clock(1280 - 123, 800 - 117), {left}, {1157, 683}},
      {"screen shrank: back in at the right edge, same height",
       Clock(1150, 600),
       {{0, 0, 1024, 768}},
       {901, 600}},
      {"shrank on both axes", Clock(1150, 700), {{0, 0, 1024, 768}}, {901, 651}},
      {"monitor removed: into the one left", Clock(2000, 100), {left}, {1157, 100}},
      {"across two screens: into the nearer one", Clock(1250, 100), {left, right}, {1280, 100}},
      {"across two screens, more on the left", Clock(1200, 100), {left, right}, {1157, 100}},
      {"under a top panel: just below it", Clock(300, 10), {{0, 30, 1280, 800}}, {300, 30}},
      {"off the top-left corner", Clock(-50, -20), {left}, {0, 0}},
      {"area smaller than the window: its top-left corner",
       Clock(40, 40),
       {{0, 0, 100, 100}},
       {0, 0}},
      {"an empty area is no place",
       Clock(1150, 600),
       {{0, 0, 0, 0}, {0, 0, 1024, 768}},
       {901, 600}},
      {"no screen at all: left alone", Clock(1150, 600), {}, {1150, 600}},
      {"across a screen above: up, the shorter way",
       Clock(100, -80),
       {{0, -1080, 1920, 0}, left},
       {100, -117}},
      {"across a screen above: down, the shorter way",
       Clock(100, -50),
       {{0, -1080, 1920, 0}, left},
       {100, 0}},
  };
  for (const TCase& c : cases) {
    // Names the layout in the output, since the checks below print bare coordinates.
    SCOPED_TRACE(c.name);
    const TPoint got = KeepInsideWorkAreas(c.window, c.areas);
    EXPECT_EQ(got.X, c.want.X);
    EXPECT_EQ(got.Y, c.want.Y);
  }
}

}  // namespace
}  // namespace velmora::qt
