/*
 * Checks where PlaceInWorkArea puts a window, given the work areas of the monitors. Each row of
 * one table holds a window, the areas and the top-left corner expected, with an empty optional
 * where the window is to stay put. The rows share nothing that changes, so their order does not
 * matter and a new one can go anywhere.
 */
#include "core/work_area.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace velmora {
namespace {

// The clock's window with the default frame: 129 x 139.
TRect Window(int left, int top) {
  return {left, top, left + 129, top + 139};
}

struct Case {
  const char* what;
  TRect window;
  std::vector<TRect> areas;
  std::optional<TPoint> want;
};

const TRect kSmall{0, 0, 1024, 738};  // 1024 x 768 with a 30-pixel panel at the bottom
const TRect kLeft{0, 0, 1280, 800};
const TRect kRight{1280, 0, 3200, 1080};  // a second, larger monitor to the right

TEST(WorkAreaTest, MovesTheLeastDistanceIntoTheNearestArea) {
  // Overlap picks the area: a window at 1230 spans 1230 to 1359, with 50 pixels on kLeft and 79 on
  // kRight, so it goes right to 1280. At 1180 the split is 100 to 29, and it goes back to 1280 -
  // 129 = 1151. An axis that already fits is left alone, so y stays 500 in both.
  const Case cases[] = {
      {"wholly inside stays", Window(400, 300), {kSmall}, std::nullopt},
      {"touching the edges from inside stays",
       Window(1024 - 129, 738 - 139),
       {kSmall},
       std::nullopt},
      {"screen shrank under a clock at the right edge",
       Window(1140, 300),
       {kSmall},
       TPoint{1024 - 129, 300}},
      {"one pixel over the right edge", Window(1024 - 128, 300), {kSmall}, TPoint{1024 - 129, 300}},
      {"under the panel moves up only", Window(500, 700), {kSmall}, TPoint{500, 738 - 139}},
      {"past the bottom-right corner", Window(1200, 760), {kSmall}, TPoint{1024 - 129, 738 - 139}},
      {"above and left of the origin", Window(-50, -20), {kSmall}, TPoint{0, 0}},
      {"a work area whose panel is on the left",
       Window(10, 10),
       {TRect{48, 0, 1024, 768}},
       TPoint{48, 10}},
      {"larger than the area keeps its left and top",
       Window(30, 40),
       {TRect{0, 0, 100, 100}},
       TPoint{0, 0}},
      {"inside the second monitor stays", Window(2000, 500), {kLeft, kRight}, std::nullopt},
      {"across the monitors goes to the one holding more of it",
       Window(1230, 500),
       {kLeft, kRight},
       TPoint{1280, 500}},
      {"mostly on the first goes back onto it",
       Window(1180, 500),
       {kLeft, kRight},
       TPoint{1280 - 129, 500}},
      {"second monitor removed: back onto the first",
       Window(2500, 900),
       {kLeft},
       TPoint{1280 - 129, 800 - 139}},
      {"off every monitor goes to the closest",
       Window(1300, 1500),
       {kLeft, kRight},
       TPoint{1300, 1080 - 139}},
      {"a monitor left of the origin",
       Window(-100, 100),
       {TRect{-1024, 0, 0, 768}, kLeft},
       TPoint{-129, 100}},
      {"no work area: nothing to do", Window(5000, 5000), {}, std::nullopt},
      {"empty areas are ignored",
       Window(1140, 300),
       {TRect{0, 0, 0, 0}, kSmall},
       TPoint{1024 - 129, 300}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<TPoint> got = PlaceInWorkArea(c.window, c.areas);
    // Ends the whole test on a mismatch, so below this line `want` holds a value whenever `got`
    // does.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->X, c.want->X);
      EXPECT_EQ(got->Y, c.want->Y);
    }
  }
}

}  // namespace
}  // namespace velmora
