// The face at a display scale: every length grows, the picture's pixels grow with it,
// and nothing thin falls below one device pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "clock/dial.h"
#include "clock/face.h"
#include "clock/geometry.h"
#include "clock/hands.h"
#include "tests/support/golden.h"

namespace velmora {
namespace {

TBitmap PositionPicture(int w, int h) {
  TBitmap p(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      p.SetPixel(x, y,
                 RGBColor(static_cast<std::uint8_t>(x * 9), static_cast<std::uint8_t>(y * 7),
                          static_cast<std::uint8_t>(0x80 + (x + y) % 64)));
    }
  }
  return p;
}

// Window sides round as the systems round them (halves away from zero); the clock's own
// lengths round halves to even, as every coordinate does; widths never reach zero.
TEST(Scale, SizesAtEachScale) {
  const struct {
    double scale;
    int width, height, half_side, hour_mark, minute_mark, second_pen, minute_pen;
  } cases[] = {
      {1.0, 123, 117, 60, 3, 1, 1, 3},  {1.25, 154, 146, 75, 4, 1, 1, 4},
      {1.5, 185, 176, 90, 4, 2, 2, 4},  {1.75, 215, 205, 105, 5, 2, 2, 5},
      {2.0, 246, 234, 120, 6, 2, 2, 6}, {2.5, 308, 293, 150, 8, 2, 2, 8},
      {3.0, 369, 351, 180, 9, 3, 3, 9}, {0.5, 62, 59, 30, 2, 1, 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    EXPECT_EQ(DeviceExtent(DesignClientWidth, c.scale), c.width);
    EXPECT_EQ(DeviceExtent(DesignClientHeight, c.scale), c.height);
    EXPECT_EQ(ScaledLength(FaceHalfSide, c.scale), c.half_side);
    const auto marks = DialMarks(c.width / 2, c.height / 2, c.scale);
    EXPECT_EQ(marks[0].HalfSize, c.hour_mark);
    EXPECT_EQ(marks[12].HalfSize, c.minute_mark);
    const THandPoints points(c.width / 2, c.height / 2, c.scale);
    EXPECT_EQ(points.SecondPenWidth(), c.second_pen);
    EXPECT_EQ(points.MinuteHourPenWidth(), c.minute_pen);
  }
}

TEST(Scale, MarksAndHandsLieAtTheScaledDistances) {
  for (const double s : {1.25, 1.5, 2.0, 3.0}) {
    SCOPED_TRACE(s);
    const int cx = DeviceExtent(DesignClientWidth, s) / 2;
    const int cy = DeviceExtent(DesignClientHeight, s) / 2;
    for (const TDialMark& m : DialMarks(cx, cy, s)) {
      const double r = std::hypot(m.Center.X - cx, m.Center.Y - cy);
      EXPECT_NEAR(r, 50 * s, 0.71);  // each axis rounds by at most half a pixel
    }
    THandPoints points(cx, cy, s);
    for (unsigned sec = 0; sec < 60; ++sec) {
      const THandSegment seg = points.Second(sec);
      EXPECT_NEAR(std::hypot(seg.Tip.X - cx, seg.Tip.Y - cy), 50 * s, 0.71);
      EXPECT_NEAR(std::hypot(seg.Tail.X - cx, seg.Tail.Y - cy), 10 * s, 0.71);
    }
  }
}

// At scale 1 the new parameter changes nothing: the same marks as the unscaled call.
TEST(Scale, ScaleOneIsTheUnscaledFace) {
  EXPECT_EQ(DialMarks(61, 58, 1.0), DialMarks(61, 58));
  THandPoints scaled(61, 58, 1.0);
  for (unsigned m = 0; m < 60; ++m) {
    EXPECT_EQ(scaled.Minute(m), HandSegment(61, 58, MinuteHandAngle(m), MinuteHandLength));
  }
}

// Each picture pixel covers s x s device pixels, still anchored at the surface origin:
// the pattern keeps its look instead of repeating at device size.
TEST(Scale, PictureGrowsWithTheScaleAnchoredAtTheOrigin) {
  const TBitmap picture = PositionPicture(7, 5);
  for (const double s : {1.5, 2.0, 2.5}) {
    SCOPED_TRACE(s);
    TBitmap dial(DeviceExtent(DesignClientWidth, s), DeviceExtent(DesignClientHeight, s));
    TCanvas canvas(dial);
    DrawDial(canvas, picture, s);
    const int cx = dial.Width() / 2;
    const int cy = dial.Height() / 2;
    const int half = ScaledLength(FaceHalfSide, s);
    // The square's top-left corner block lies well outside the ring of marks.
    const int block = static_cast<int>(12 * s);
    // (At 2.5 the square is taller than the window, as at 1 it is 3 pixels taller.)
    for (int y = std::max(0, cy - half); y < cy - half + block; ++y) {
      for (int x = cx - half; x < cx - half + block; ++x) {
        const int px = static_cast<int>(std::floor(x / s)) % picture.Width();
        const int py = static_cast<int>(std::floor(y / s)) % picture.Height();
        ASSERT_EQ(dial.Pixel(x, y), picture.Pixel(px, py)) << x << "," << y;
      }
    }
    const int y = cy;
    EXPECT_EQ(dial.Pixel(cx - half - 1, y), clWhite);
  }
}

struct ScaledFaceCase {
  const char* golden;
  double scale;
};

class ScaledFace : public ::testing::TestWithParam<ScaledFaceCase> {};

TEST_P(ScaledFace, TenPastTenMatchesGolden) {
  const ScaledFaceCase c = GetParam();
  const TDateTime at = EncodeTime(10, 10, 30);
  const int w = DeviceExtent(DesignClientWidth, c.scale);
  const int h = DeviceExtent(DesignClientHeight, c.scale);
  ClockFace face([at] { return at; }, w, h, c.scale);
  face.BackBitmap = PositionPicture(24, 24);
  face.HandColor = RGBColor(0xC0, 0x10, 0x20);
  face.DrawDial();
  TBitmap out(w, h);
  face.PaintFace(out);
  EXPECT_TRUE(testing::MatchesGolden(out, c.golden));
}

INSTANTIATE_TEST_SUITE_P(Scale, ScaledFace,
                         ::testing::Values(ScaledFaceCase{"face_101030_red_scale150", 1.5},
                                           ScaledFaceCase{"face_101030_red_scale200", 2.0}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.golden);
                         });

}  // namespace
}  // namespace velmora
