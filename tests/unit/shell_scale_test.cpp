// The clock window at a display scale: created at the scale of its monitor, and made
// anew when it moves to a monitor of another scale or the scale changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/face.h"
#include "core/datetime.h"
#include "platform/file_read.h"
#include "shell/Unit1.h"
#include "tests/support/fake_platform.h"
#include "tests/support/shell_fixture.h"

namespace velmora {
namespace {

using testing::FakePlatform;

// The face as velmora-face composes it: a window of `w` x `h` device pixels at `scale`.
TBitmap FaceAt(double scale, int w, int h, TDateTime at, TColor color, const std::string& picture) {
  ClockFace face([at] { return at; }, w, h, scale);
  if (!picture.empty()) LoadPictureFile(picture, face.BackBitmap);
  face.HandColor = color;
  face.DrawDial();
  return face.Compose({w, h}, clWhite).Surface;
}

// Window sizes as Windows gives them at each scale: the client area the design size
// times the scale, frame and caption grown with it.
struct ScaleCase {
  double scale;
  TFormSize size;
  const char* region;
};
constexpr ScaleCase kScales[] = {
    {1.0, {129, 139, 123, 117}, "SetFormEllipticRegion(4,17,124,137)"},
    {1.5, {191, 201, 185, 176}, "SetFormEllipticRegion(5,20,185,200)"},
    {2.0, {254, 264, 246, 234}, "SetFormEllipticRegion(7,23,247,263)"},
    {1.25, {160, 170, 154, 146}, "SetFormEllipticRegion(5,19,155,169)"},
};

TEST(ShellScale, CreatedAtTheMonitorsScaleCutsAndComposesInDevicePixels) {
  for (const ScaleCase& c : kScales) {
    SCOPED_TRACE(c.scale);
    FakePlatform fake;
    fake.Title = ApplicationTitleText;
    fake.Now = EncodeTime(10, 10, 30);
    fake.Scale = c.scale;
    fake.Size = c.size;
    TForm1 form(fake, fake.Clock(), "no such picture.bmp");
    form.CreateForm();
    form.Show();
    // The design size goes to the backend, which scales it itself.
    EXPECT_TRUE(fake.Called("CreateForm(Velmora,232,100,123,117)"));
    EXPECT_TRUE(fake.Called(c.region));
    EXPECT_EQ(form.Face().Scale(), c.scale);
    EXPECT_EQ(fake.LastFrame,
              FaceAt(c.scale, c.size.ClientWidth, c.size.ClientHeight, fake.Now, clBlack, ""));
  }
}

// Where window coordinates are logical pixels (Qt), the face and the circle follow the
// device pixels and the window's place the window coordinates.
TEST(ShellScale, DeviceSizeApartFromWindowCoordinates) {
  FakePlatform fake;
  fake.Title = ApplicationTitleText;
  fake.Now = EncodeTime(10, 10, 30);
  fake.Scale = 2.0;
  fake.Size = {123, 117, 123, 117};
  fake.DeviceSize = TFormSize{246, 234, 246, 234};
  TForm1 form(fake, fake.Clock(), "no such picture.bmp");
  form.CreateForm();
  form.Show();
  EXPECT_TRUE(fake.Called("SetFormEllipticRegion(3,-3,243,237)"));
  EXPECT_TRUE(fake.Called("MoveForm(898,481)"));
  EXPECT_EQ(fake.LastFrame, FaceAt(2.0, 246, 234, fake.Now, clBlack, ""));
}

class ShellScaleChange : public testing::ShellTest {
 protected:
  void StartWithPicture() {
    picture = testing::WriteTestFile("scale_change.bmp", testing::SolidBmp24(9, 7, 0x00C08040));
    Start(picture);
    form->Face().HandColor = 0x0000FF;
    fake.PaintNow();
    fake.Calls.clear();
  }
  TBitmap Expected(const ScaleCase& c) const {
    return FaceAt(c.scale, c.size.ClientWidth, c.size.ClientHeight, fake.Now, 0x0000FF, picture);
  }

  std::string picture;
};

// A clock dragged from monitor to monitor: each move gives the new size, the new
// circle and the face recomposed at once, its picture and colour kept.
TEST_F(ShellScaleChange, EachMonitorGivesNewSizeCircleAndFace) {
  StartWithPicture();
  const TBitmap first = fake.LastFrame;
  ASSERT_EQ(first, Expected(kScales[0]));
  for (const int i : {1, 0, 2, 3, 2, 0}) {
    const ScaleCase& c = kScales[i];
    SCOPED_TRACE(c.scale);
    fake.Calls.clear();
    fake.ChangeScale(c.scale, c.size);
    EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ChangeScale", c.region, "RepaintForm"}));
    EXPECT_EQ(form->Face().ClientWidth(), c.size.ClientWidth);
    EXPECT_EQ(fake.LastFrame, Expected(c));
    EXPECT_TRUE(fake.ErrorBoxes.empty());
  }
  // Back on the first monitor: every pixel as it was before the journey.
  EXPECT_EQ(fake.LastFrame, first);
  // The tick goes on at the new scale.
  fake.FireTimer();
  EXPECT_EQ(fake.LastFrame.Width(), 123);
  EXPECT_TRUE(fake.TimerArmed);
}

TEST_F(ShellScaleChange, HiddenInTheTrayShowsTheNewScaleWhenShown) {
  StartWithPicture();
  form->HideToTray();
  const std::size_t frames = fake.PaintTimes.size();
  fake.ChangeScale(kScales[2].scale, kScales[2].size);
  EXPECT_EQ(fake.PaintTimes.size(), frames);  // nothing to paint while hidden
  EXPECT_TRUE(fake.Called(kScales[2].region));
  form->open1Click();
  EXPECT_EQ(fake.LastFrame, Expected(kScales[2]));
}

// The start picture's error box runs its own loop: a scale change inside it comes
// before any dial was drawn, and the dial then drawn is at the new scale.
TEST(ShellScale, ChangeWhileTheStartBoxIsOpen) {
  FakePlatform fake;
  fake.Title = ApplicationTitleText;
  fake.Now = EncodeTime(10, 10, 30);
  const std::string text = "not a bitmap at all, long enough for a header of one\n";
  const std::string bad = testing::WriteTestFile(
      "scale_start_box.bmp", std::vector<std::uint8_t>(text.begin(), text.end()));
  fake.WhileModalOpen = [](FakePlatform& f) { f.ChangeScale(kScales[2].scale, kScales[2].size); };
  TForm1 form(fake, fake.Clock(), bad);
  form.CreateForm();
  form.Show();
  ASSERT_EQ(fake.ErrorBoxes.size(), 1U);
  EXPECT_TRUE(fake.Called(kScales[2].region));
  EXPECT_EQ(fake.LastFrame, FaceAt(2.0, 246, 234, fake.Now, clBlack, ""));
}

TEST_F(ShellScaleChange, NothingAfterExit) {
  StartWithPicture();
  form->exit1Click();
  fake.Calls.clear();
  fake.ChangeScale(kScales[2].scale, kScales[2].size);
  EXPECT_EQ(fake.Calls, std::vector<std::string>{"ChangeScale"});
}

}  // namespace
}  // namespace velmora
