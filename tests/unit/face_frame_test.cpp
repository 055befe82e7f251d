// The window's frame composed tick by tick: only the boxes that changed go to the
// screen, and what the screen then shows is, pixel for pixel, the whole face for that
// time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "clock/face.h"
#include "core/datetime.h"
#include "core/dib_pixels.h"
#include "platform/file_read.h"
#include "shell/Unit1.h"
#include "tests/support/fake_platform.h"

namespace velmora {
namespace {

using testing::FakePlatform;

constexpr TColor kWindowColor = 0xF0F0F0;

// A picture whose every pixel differs from its neighbours, so a box put back from the
// wrong place of the dial shows.
TBitmap Pattern() {
  TBitmap p(37, 29);
  for (int y = 0; y < p.Height(); ++y) {
    for (int x = 0; x < p.Width(); ++x) {
      p.SetPixel(x, y,
                 RGBColor(static_cast<std::uint8_t>(x * 7), static_cast<std::uint8_t>(y * 9),
                          static_cast<std::uint8_t>((x + y) * 3)));
    }
  }
  return p;
}

// The screen as a window keeps it: each frame's changed boxes copied over the last.
class Screen {
 public:
  void Show(const TFrame& frame) {
    const TBitmap& f = frame.Pixels;
    if (pixels_.Width() != f.Width() || pixels_.Height() != f.Height()) {
      pixels_ = TBitmap(f.Width(), f.Height());
      for (int y = 0; y < f.Height(); ++y)
        std::fill(pixels_.Row(y), pixels_.Row(y) + f.Width(), kUnwrittenPixel);
    }
    area_ = 0;
    for (const TRect& b : frame.Changed) {
      ASSERT_TRUE(b.Left >= 0 && b.Top >= 0 && b.Right <= f.Width() && b.Bottom <= f.Height());
      for (int y = b.Top; y < b.Bottom; ++y)
        std::copy(f.Row(y) + b.Left, f.Row(y) + b.Right, pixels_.Row(y) + b.Left);
      area_ += (b.Right - b.Left) * (b.Bottom - b.Top);
    }
  }
  // In TColor order, to compare with Compose.
  TBitmap Colors() const {
    TBitmap c(pixels_.Width(), pixels_.Height());
    for (int y = 0; y < c.Height(); ++y)
      std::transform(pixels_.Row(y), pixels_.Row(y) + c.Width(), c.Row(y), &FromDevicePixel);
    return c;
  }
  // Pixels the last frame sent (boxes counted as often as they are named).
  int Area() const { return area_; }

 private:
  TBitmap pixels_;
  int area_ = 0;
};

struct FaceCase {
  const char* name;
  double scale;
  int width, height;  // the client area in device pixels
  bool picture;       // else no dial at all: the window's colour and the hands
};
constexpr FaceCase kFaces[] = {
    {"scale 1, picture", 1.0, 123, 117, true},
    {"scale 2, picture", 2.0, 246, 234, true},
    {"scale 1, no dial", 1.0, 123, 117, false},
    {"scale 2, client larger than the dial", 2.0, 250, 240, true},
};

void Prepare(ClockFace& face, const FaceCase& c, TColor color) {
  face.HandColor = color;
  if (!c.picture) return;
  face.BackBitmap = Pattern();
  face.DrawDial();
}

// The whole face for `at`, as velmora-face composes it.
TBitmap Whole(const FaceCase& c, TDateTime at, TColor color) {
  ClockFace face([at] { return at; }, c.width, c.height, c.scale);
  Prepare(face, c, color);
  return face.Compose({c.width, c.height}, kWindowColor).Surface;
}

TEST(FaceFrame, EachTicksBoxesOverTheLastFrameGiveTheWholeFace) {
  // Across a minute, an hour and midnight; a second skipped; the clock set back.
  const TDateTime kTicks[] = {
      EncodeTime(10, 41, 57), EncodeTime(10, 41, 58),     EncodeTime(10, 41, 59),
      EncodeTime(10, 42, 0),  EncodeTime(10, 42, 1),      EncodeTime(10, 59, 59, 400),
      EncodeTime(11, 0, 0),   EncodeTime(11, 0, 2),       EncodeTime(23, 59, 59),
      EncodeTime(0, 0, 0),    EncodeTime(0, 0, 1, 999),   EncodeTime(9, 15, 30),
      EncodeTime(9, 15, 31),  EncodeTime(9, 15, 31, 500),
  };
  for (const FaceCase& c : kFaces) {
    SCOPED_TRACE(c.name);
    TDateTime now = kTicks[0];
    ClockFace face([&now] { return TTimeReading{now, 0}; }, c.width, c.height, c.scale);
    Prepare(face, c, clBlack);
    Screen screen;
    screen.Show(face.ComposeFrame({c.width, c.height}, kWindowColor));
    ASSERT_EQ(screen.Area(), c.width * c.height);  // the first frame goes up whole
    for (const TDateTime t : kTicks) {
      SCOPED_TRACE(DecodeTime(t).Hour * 10000 + DecodeTime(t).Min * 100 + DecodeTime(t).Sec);
      now = t;
      const TFrame frame = face.ComposeFrame({c.width, c.height}, kWindowColor);
      screen.Show(frame);
      EXPECT_EQ(frame.Reading, t);
      EXPECT_EQ(face.LastHandsTime, t);
      const TBitmap whole = Whole(c, t, clBlack);
      ASSERT_EQ(screen.Colors(), whole);
      // Only the hands' boxes went up, never the whole face.
      EXPECT_LT(screen.Area(), c.width * c.height * 3 / 4);
    }
  }
}

TEST(FaceFrame, EveryPlaceOfEveryHandComposesToTheWholeFace) {
  // Every second across an hour, then a tick every 7 minutes for 12 hours (all 60 minute
  // places, a hundred of the hour hand's), at a fractional scale too, where the pens are
  // wider: wherever a hand was, the dial comes back under it.
  std::vector<TDateTime> ticks;
  for (int s = 0; s < 125; ++s) ticks.push_back(EncodeTime(10, 58, 58) + s / 86400.0);
  for (int m = 0; m < 12 * 60; m += 7) ticks.push_back(EncodeTime(m / 60, m % 60, 30));
  std::vector<FaceCase> cases(std::begin(kFaces), std::end(kFaces));
  cases.push_back({"scale 1.5, picture", 1.5, 185, 176, true});
  for (const FaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    TDateTime now = ticks.front();
    ClockFace face([&now] { return TTimeReading{now, 0}; }, c.width, c.height, c.scale);
    Prepare(face, c, clBlack);
    // One reference face, composed whole for each time.
    TDateTime at = now;
    ClockFace whole([&at] { return TTimeReading{at, 0}; }, c.width, c.height, c.scale);
    Prepare(whole, c, clBlack);
    Screen screen;
    screen.Show(face.ComposeFrame({c.width, c.height}, kWindowColor));
    for (const TDateTime t : ticks) {
      now = t;
      at = t;
      screen.Show(face.ComposeFrame({c.width, c.height}, kWindowColor));
      const TTimeFields f = DecodeTime(t);
      ASSERT_EQ(screen.Colors(), whole.Compose({c.width, c.height}, kWindowColor).Surface)
          << f.Hour << ":" << f.Min << ":" << f.Sec;
    }
  }
}

TEST(FaceFrame, WhatChangesDecidesWhatGoesUp) {
  const FaceCase& c = kFaces[0];
  TDateTime now = EncodeTime(10, 41, 58);
  ClockFace face([&now] { return TTimeReading{now, 0}; }, c.width, c.height, c.scale);
  Prepare(face, c, clBlack);
  const TPoint size{c.width, c.height};
  const std::vector<TRect> kAll{{0, 0, c.width, c.height}};
  const auto changed = [&](const TFrame& f) {
    return std::vector<TRect>(f.Changed.begin(), f.Changed.end());
  };
  const auto area = [](const TFrame& f) {
    int a = 0;
    for (const TRect& b : f.Changed) a += (b.Right - b.Left) * (b.Bottom - b.Top);
    return a;
  };
  Screen screen;
  screen.Show(face.ComposeFrame(size, kWindowColor));

  // The same second again: nothing.
  now += 0.2 / 86400.0;
  EXPECT_TRUE(face.ComposeFrame(size, kWindowColor).Changed.empty());

  // The second hand alone, then at the minute the minute and hour hands too.
  now = EncodeTime(10, 41, 59);
  const int second_only = area(face.ComposeFrame(size, kWindowColor));
  screen.Show(face.Frame());
  now = EncodeTime(10, 42, 0);
  const int with_minute = area(face.ComposeFrame(size, kWindowColor));
  screen.Show(face.Frame());
  EXPECT_GT(second_only, 0);
  EXPECT_GT(with_minute, second_only);

  // A new colour repaints every hand where it stands, and only the hands.
  face.HandColor = 0x0000FF;
  const TFrame recoloured = face.ComposeFrame(size, kWindowColor);
  screen.Show(recoloured);
  EXPECT_NE(changed(recoloured), kAll);
  EXPECT_EQ(screen.Colors(), Whole(c, now, 0x0000FF));

  // Anything else goes up whole: the dial drawn again, another background, a frame
  // forgotten, a paint that asks for all of it.
  face.DrawDial();
  EXPECT_EQ(changed(face.ComposeFrame(size, kWindowColor)), kAll);
  EXPECT_EQ(changed(face.ComposeFrame(size, clWhite)), kAll);
  face.ForgetFrame();
  EXPECT_EQ(changed(face.ComposeFrame(size, clWhite)), kAll);
  EXPECT_EQ(changed(face.ComposeFrame(size, clWhite, true)), kAll);

  // A new scale and size: whole, at the new size.
  face.Rescale(246, 234, 2.0);
  const std::vector<TRect> kAll2{{0, 0, 246, 234}};
  EXPECT_EQ(changed(face.ComposeFrame({246, 234}, clWhite)), kAll2);
}

// The shell on the recording platform: the fake's screen takes only the boxes each
// tick asks to repaint, and after every tick it shows the whole face for that time,
// also after a stretch in which nothing of the window could be seen.
TEST(FaceFrame, TheShellsScreenAfterEachTickIsTheWholeFace) {
  const std::string picture =
      (std::filesystem::path(VELMORA_SOURCE_DIR) / "resources" / "aquarius.bmp").string();
  const struct {
    double scale;
    TFormSize size;
  } kWindows[] = {{1.0, {129, 139, 123, 117}}, {2.0, {254, 264, 246, 234}}};
  for (const auto& w : kWindows) {
    SCOPED_TRACE(w.scale);
    FakePlatform fake;
    fake.Title = ApplicationTitleText;
    fake.Scale = w.scale;
    fake.Size = w.size;
    fake.Now = EncodeTime(10, 59, 57, 10);
    TForm1 form(fake, fake.Clock(), picture);
    form.CreateForm();
    form.Show();
    ASSERT_TRUE(fake.ErrorBoxes.empty());
    const auto whole = [&] {
      ClockFace face([&] { return fake.Now; }, w.size.ClientWidth, w.size.ClientHeight, w.scale);
      LoadPictureFile(picture, face.BackBitmap);
      face.HandColor = form.Face().HandColor;
      face.DrawDial();
      return face.Compose({w.size.ClientWidth, w.size.ClientHeight}, testing::FakeBtnFace).Surface;
    };
    ASSERT_EQ(fake.LastFrame, whole());
    // Over the hour; a new hand colour half way, which no paint is asked for.
    for (int tick = 0; tick < 6; ++tick) {
      if (tick == 3) form.Face().HandColor = 0x00FF00;
      fake.FireTimer();
      SCOPED_TRACE(DecodeTime(fake.Now).Sec);
      ASSERT_EQ(fake.LastFrame, whole());
      ASSERT_FALSE(fake.PresentedBoxes.empty());
      EXPECT_NE(fake.PresentedBoxes,
                (std::vector<TRect>{{0, 0, w.size.ClientWidth, w.size.ClientHeight}}));
    }
    // Uncovered: the system's paint is the whole face, composed afresh.
    fake.Now += 0.5 / 86400.0;
    fake.PaintNow();
    EXPECT_EQ(fake.PresentedBoxes,
              (std::vector<TRect>{{0, 0, w.size.ClientWidth, w.size.ClientHeight}}));
    EXPECT_EQ(fake.LastFrame, whole());

    // Wholly covered over a minute boundary: the ticks go on and paint nothing. Seen
    // again, the face is the current time at once, and the ticks after it go on from
    // what is then on the screen.
    fake.Cover();
    const std::size_t paints = fake.PaintTimes.size();
    for (int tick = 0; tick < 70; ++tick) fake.FireTimer();
    EXPECT_EQ(fake.PaintTimes.size(), paints);
    ASSERT_EQ(DecodeTime(fake.Now).Min, 1);
    fake.Now += 0.25 / 86400.0;
    fake.Uncover();
    EXPECT_EQ(fake.LastFrame, whole());
    for (int tick = 0; tick < 3; ++tick) {
      fake.FireTimer();
      ASSERT_EQ(fake.LastFrame, whole());
    }
  }
}

// A frame that failed to reach the screen leaves the screen behind: the next tick
// puts up the whole face, not only its own boxes.
TEST(FaceFrame, AFailedPresentIsMadeGoodByTheNextTick) {
  FakePlatform fake;
  fake.Title = ApplicationTitleText;
  fake.Now = EncodeTime(10, 8, 30, 500);
  TForm1 form(fake, fake.Clock(), "no such picture.bmp");
  form.CreateForm();
  form.Show();
  fake.PresentError = "Out of memory";
  fake.FireTimer();
  fake.PresentError.reset();
  fake.FireTimer();
  EXPECT_EQ(fake.PresentedBoxes, (std::vector<TRect>{{0, 0, 123, 117}}));
  ClockFace face([&] { return fake.Now; });
  face.DrawDial();
  EXPECT_EQ(fake.LastFrame, face.Compose({123, 117}, testing::FakeBtnFace).Surface);
}

}  // namespace
}  // namespace velmora
