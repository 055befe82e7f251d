/*
 * Checks the placing of windows on monitors as plain arithmetic on rectangles, so no window or
 * monitor has to exist. Each test is a table of named cases and a loop that passes a box and the
 * work areas to one function and compares the answer with coordinates worked out by hand. The
 * tests share the clock-sized box and the sample areas below. Where a tie or a first placing
 * depends on the primary monitor, it is the first area in the list.
 */
#include "core/work_area.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace velmora {
namespace {

// The clock's window with the default frame: 129 x 139.
TRect Window(int left, int top) {
  // Right and bottom lie one past the last pixel: a window at left 1024 - 129 has its right edge
  // at 1024 and still counts as inside an area ending there.
  return {left, top, left + 129, top + 139};
}

struct Case {
  const char* what;
  TRect window;
  std::vector<TRect> areas;
  // Empty when the window needs no move, else its new top-left corner; the size never changes.
  std::optional<TPoint> want;
};

const TRect kSmall{0, 0, 1024, 738};  // 1024 x 768 with a 30-pixel panel at the bottom
const TRect kLeft{0, 0, 1280, 800};
const TRect kRight{1280, 0, 3200, 1080};  // a second, larger monitor to the right

// A move goes to the area holding more of the window. At left 1230 it covers 1230 to 1359, 50
// columns on the first monitor and 79 on the second, so it lands at 1280; at 1180 the split is 100
// to 29 and it goes back to 1151.
TEST(WorkAreaTest, MovesTheLeastDistanceIntoTheNearestArea) {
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
    // A mismatch ends the test here, so below this line a value in one means a value in both and
    // reading c.want is valid.
    ASSERT_EQ(got.has_value(), c.want.has_value());
    if (got) {
      EXPECT_EQ(got->X, c.want->X);
      EXPECT_EQ(got->Y, c.want->Y);
    }
  }
}

// The answer is an index into the list, or nothing when no area has pixels. A box from 1216 to
// 1344 has 64 columns on either side of 1280, and the tie goes to the lower index.
TEST(WorkAreaTest, NearestAreaIsTheClocksMonitor) {
  const struct {
    const char* what;
    TRect window;
    std::vector<TRect> areas;
    std::optional<std::size_t> want;
  } cases[] = {
      {"on the second monitor", Window(2000, 500), {kLeft, kRight}, 1},
      {"across the seam, more on the first", Window(1200, 500), {kLeft, kRight}, 0},
      {"exactly half on each: the primary, listed first", {1216, 0, 1344, 100}, {kLeft, kRight}, 0},
      {"off every monitor: the closest", Window(3300, 200), {kLeft, kRight}, 1},
      {"no area with pixels", Window(0, 0), {TRect{5, 5, 5, 9}}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(NearestWorkArea(c.window, c.areas), c.want);
  }
}

// A centred place that fits inside one area is kept. Otherwise the window is centred anew, not
// just pushed in: at (400, 10) under a panel 60 pixels high it goes to (447, 344), where the
// shortest move would give (400, 60).
TEST(WorkAreaTest, FirstPlaceKeepsTheDesktopCentreOnlyOnOneMonitor) {
  const TRect left_half{0, 0, 1280, 770};       // its panel at the bottom
  const TRect right_half{1280, 30, 2560, 800};  // its panel at the top
  const struct {
    const char* what;
    TRect centred;
    std::vector<TRect> areas;
    TPoint want;
  } cases[] = {
      {"one monitor: the desktop's centre", Window(575, 330), {kLeft}, {575, 330}},
      {"two side by side: the centre is on the seam, so the primary's centre",
       Window(1215, 330),
       {kLeft, TRect{1280, 0, 2560, 800}},
       {(1280 - 129) / 2, (800 - 139) / 2}},
      {"the primary is the right one, listed first",
       Window(1215, 330),
       {right_half, left_half},
       {1280 + (1280 - 129) / 2, 30 + (770 - 139) / 2}},
      {"a large monitor holding the desktop's centre keeps it",
       Window(1536, 470),
       {kLeft, kRight},
       {1536, 470}},
      {"the centre under a panel: the work area's centre",
       Window(400, 10),
       {TRect{0, 60, 1024, 768}},
       {(1024 - 129) / 2, 60 + (708 - 139) / 2}},
      {"a monitor smaller than the clock: its top-left corner",
       Window(0, 0),
       {TRect{0, 0, 100, 100}},
       {0, 0}},
      {"no monitor: as asked", Window(7, 8), {}, {7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FirstPlace(c.centred, c.areas), c.want);
  }
}

// Each side is first cut to the area's, then half the spare room, rounded down, is added to the
// area's left or top. For 325 x 159 in the 640 x 385 area that is 157 across and 15 + 113 = 128
// down.
TEST(WorkAreaTest, FitCentredShrinksToTheAreaAndCentres) {
  // 1280 x 800 at 200 %: 640 x 400 in Qt's pixels, a 15-pixel panel at the top.
  const TRect scaled{0, 15, 640, 400};
  const struct {
    const char* what;
    // Width in X and height in Y, not a position.
    TPoint size;
    TRect area;
    TRect want;
  } cases[] = {
      {"fits: centred", {325, 159}, scaled, {157, 128, 482, 287}},
      {"wider and taller than the area: the whole area", {808, 472}, scaled, scaled},
      {"taller only: the whole height, centred across", {534, 422}, scaled, {53, 15, 587, 400}},
      {"on a second monitor", {200, 100}, kRight, {2140, 490, 2340, 590}},
      {"left of the origin", {200, 100}, TRect{-1024, 0, 0, 768}, {-612, 334, -412, 434}},
      {"an empty size sits on the centre", {0, 0}, scaled, {320, 207, 320, 207}},
      {"an empty area gives an empty box", {50, 50}, TRect{10, 10, 10, 10}, {10, 10, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FitCentred(c.size, c.area), c.want);
  }
}

}  // namespace
}  // namespace velmora
