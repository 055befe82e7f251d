#include "clock/dial.h"

#include <gtest/gtest.h>

#include "clock/face.h"
#include "clock/geometry.h"
#include "tests/support/golden.h"

namespace velmora {
namespace {

// Every pixel a distinct colour derived from its position, so a shifted anchor shows.
TBitmap PositionPicture(int w, int h) {
  TBitmap p(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      p.SetPixel(x, y,
                 RGBColor(static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                          static_cast<std::uint8_t>(0x80 + (x + y) % 64)));
    }
  }
  return p;
}

TBitmap DialWith(const TBitmap& picture) {
  TBitmap surface(DesignClientWidth, DesignClientHeight);
  TCanvas canvas(surface);
  DrawDial(canvas, picture);
  return surface;
}

bool OnAnyMark(int x, int y) {
  for (const TDialMark& m : DialMarks(61, 58)) {
    if (x >= m.Center.X - m.HalfSize && x < m.Center.X + m.HalfSize &&
        y >= m.Center.Y - m.HalfSize && y < m.Center.Y + m.HalfSize) {
      return true;
    }
  }
  return false;
}

struct PictureCase {
  const char* golden;
  int w, h;
};

class DialPictures : public ::testing::TestWithParam<PictureCase> {};

// The square spans columns 1-120 and every row 0-116; columns 0, 121, 122 stay white;
// the pattern is anchored at the surface origin, not at the square's corner.
TEST_P(DialPictures, SquareIsSurfaceAnchoredPattern) {
  const PictureCase c = GetParam();
  const TBitmap picture = PositionPicture(c.w, c.h);
  const TBitmap dial = DialWith(picture);
  for (int y = 0; y < DesignClientHeight; ++y) {
    for (int x : {0, 121, 122}) ASSERT_EQ(dial.Pixel(x, y), clWhite) << x << "," << y;
    for (int x = 1; x <= 120; ++x) {
      if (OnAnyMark(x, y)) continue;
      ASSERT_EQ(dial.Pixel(x, y), picture.Pixel(x % c.w, y % c.h)) << x << "," << y;
    }
  }
  EXPECT_TRUE(testing::MatchesGolden(dial, c.golden));
}

INSTANTIATE_TEST_SUITE_P(Dial, DialPictures,
                         ::testing::Values(PictureCase{"dial_small_picture", 7, 5},
                                           PictureCase{"dial_120_picture", 120, 120},
                                           PictureCase{"dial_large_picture", 300, 200}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.golden);
                         });

TEST(Dial, AnchoringAtTheEdgesOfA120Picture) {
  const TBitmap picture = PositionPicture(120, 120);
  const TBitmap dial = DialWith(picture);
  // Row 30 crosses no mark at these columns.
  EXPECT_EQ(dial.Pixel(1, 30), picture.Pixel(1, 30));
  EXPECT_EQ(dial.Pixel(120, 30), picture.Pixel(0, 30));
}

TEST(Dial, MarksAreBlackOutlinedBlueDiscsWithBlackCentres) {
  const TBitmap dial = DialWith(PositionPicture(16, 16));
  const auto marks = DialMarks(61, 58);
  for (int i = 0; i < 12; ++i) {
    const TPoint c = marks[i].Center;
    SCOPED_TRACE(::testing::Message() << "hour mark " << i);
    // The 6 x 6 box: corners keep the picture, the ring is black, the inside blue,
    // and the minute mark drawn later leaves a 2 x 2 black centre.
    for (int dy = -3; dy < 3; ++dy) {
      for (int dx = -3; dx < 3; ++dx) {
        const TColor px = dial.Pixel(c.X + dx, c.Y + dy);
        const bool centre = dx >= -1 && dx < 1 && dy >= -1 && dy < 1;
        const bool inner = dx >= -2 && dx < 2 && dy >= -2 && dy < 2;
        const bool corner = (dx == -3 || dx == 2) && (dy == -3 || dy == 2);
        if (corner) continue;
        EXPECT_EQ(px, centre ? clBlack : inner ? clBlue : clBlack) << dx << "," << dy;
      }
    }
  }
  for (int i = 12; i < 72; ++i) {
    const TPoint c = marks[i].Center;
    for (int dy = -1; dy < 1; ++dy) {
      for (int dx = -1; dx < 1; ++dx) EXPECT_EQ(dial.Pixel(c.X + dx, c.Y + dy), clBlack);
    }
  }
}

TEST(Dial, RedrawingIsIdempotentAndCoversThePreviousPicture) {
  const TBitmap a = PositionPicture(9, 13);
  const TBitmap b = PositionPicture(31, 7);
  TBitmap twice(DesignClientWidth, DesignClientHeight);
  TCanvas canvas(twice);
  DrawDial(canvas, b);
  DrawDial(canvas, a);
  DrawDial(canvas, a);
  EXPECT_EQ(twice, DialWith(a));
}

TEST(Dial, EmptyPictureLeavesAWhiteSquareWithTheMarks) {
  const TBitmap dial = DialWith(TBitmap{});
  EXPECT_EQ(dial.Pixel(30, 30), clWhite);
  EXPECT_EQ(dial.Pixel(61, 8), clBlack);
  EXPECT_EQ(dial.Pixel(61, 6), clBlue);
}

TEST(Dial, FollowsALargerClientArea) {
  TBitmap surface(141, 131);
  TCanvas canvas(surface);
  DrawDial(canvas, PositionPicture(10, 10));
  // Centre (70, 65): the square runs from column 10 to 129, rows 5 to 124.
  EXPECT_EQ(surface.Pixel(9, 65), clWhite);
  EXPECT_NE(surface.Pixel(10, 65), clWhite);
  EXPECT_NE(surface.Pixel(129, 65), clWhite);
  EXPECT_EQ(surface.Pixel(130, 65), clWhite);
  EXPECT_EQ(surface.Pixel(70, 4), clWhite);
  EXPECT_EQ(surface.Pixel(70, 125), clWhite);
}

TEST(Face, TenPastTenWithColouredHandsMatchesGolden) {
  const TDateTime at = EncodeTime(10, 10, 30);
  ClockFace face([at] { return at; });
  face.BackBitmap = PositionPicture(24, 24);
  face.HandColor = RGBColor(0xC0, 0x10, 0x20);
  face.DrawDial();
  TBitmap out(DesignClientWidth, DesignClientHeight);
  face.PaintFace(out);
  // The second hand points straight down: its stroke passes (61, 100).
  EXPECT_EQ(out.Pixel(61, 100), face.HandColor);
  // The dial layer itself is untouched by the hands.
  EXPECT_NE(face.Image1().Pixel(61, 100), face.HandColor);
  EXPECT_TRUE(testing::MatchesGolden(out, "face_101030_red"));
}

}  // namespace
}  // namespace velmora
