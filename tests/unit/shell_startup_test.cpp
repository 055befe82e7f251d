/*
 * Runs the program's start against a fake platform that records each call, and compares the order
 * of those calls. Some tests go through VelmoraMain, from the title to the message loop; others
 * build TForm1 themselves and look at its state right after CreateForm. LoopScript acts while the
 * message loop runs and WhileModalOpen while an error box is open, which lets a test step into the
 * middle of a start. The order matters: the error box for a bad picture comes before the timer,
 * and the window is moved before it is first shown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "clock/face.h"
#include "core/datetime.h"
#include "shell/Unit1.h"
#include "shell/velmora_main.h"
#include "tests/support/fake_platform.h"
#include "tests/support/shell_fixture.h"

namespace velmora {
namespace {

using testing::FakePlatform;

// The text is longer than a 14-byte bitmap file header, so loading fails with \"not valid\" and
// not with a read error. Returns the path of the written file.
std::string NotABitmap(const std::string& name) {
  const std::string text = "a text file, long enough to hold a bitmap file header\n";
  return testing::WriteTestFile(name, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// Gives null when no form is registered for events or when the receiver is not a TForm1.
TForm1* FormOf(FakePlatform& fake) {
  return dynamic_cast<TForm1*>(fake.Events);
}

TEST(ShellStartup, MainBlockRunsTheCreationSequenceThenShowsCentredAndLoops) {
  FakePlatform fake;
  fake.Now = EncodeTime(10, 8, 30, 500);
  TForm1* seen = nullptr;
  bool hooked = false;
  // The form is examined inside the loop and the result copied out; after VelmoraMain returns, the
  // pointer is only compared with null.
  fake.LoopScript = [&](FakePlatform& f) {
    seen = FormOf(f);
    hooked = seen->MinimizeHooked();
  };
  // A broken start picture is reported and the start goes on: the timer is still
  // armed, after the error box, and the window still shown.
  const int code = VelmoraMain(fake, {fake.Clock(), NotABitmap("startup_order.bmp")});

  EXPECT_EQ(code, 0);
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{
                            "SetApplicationTitle(Velmora)", "AnotherInstanceRunning(velmora)",
                            "CreateForm(Velmora,232,100,123,117)", "KeepOffTaskbar",
                            "SetFormEllipticRegion(4,17,124,137)", "ShowTrayIcon",
                            "ShowErrorBox(Bitmap image is not valid.)", "ArmTimer(500)",
                            "MoveForm(895,470)", "ShowForm", "RunMessageLoop"}));
  ASSERT_NE(seen, nullptr);
  EXPECT_TRUE(hooked);

  EXPECT_EQ(fake.TrayTips, (std::vector<std::string>{"Velmora"}));

  // The dial was drawn over an empty picture: a white square, not the bare window
  // colour, in a spot no hand crosses at 10:08:30.
  EXPECT_EQ(fake.LastFrame.Pixel(40, 80), clWhite);
}

TEST(ShellStartup, SecondCopyEndsAtOnceShowingNothing) {
  FakePlatform fake;
  fake.OtherInstanceRuns = true;
  EXPECT_EQ(VelmoraMain(fake), 0);
  // The list ends at the instance check, so no form, icon or timer was ever asked for.
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"SetApplicationTitle(Velmora)",
                                                  "AnotherInstanceRunning(velmora)"}));
  EXPECT_EQ(fake.Events, nullptr);
  EXPECT_TRUE(fake.ErrorBoxes.empty());
}

TEST(ShellStartup, FirstShowingCentresOnTheVirtualDesktop) {
  // The place is half of what the desktop leaves over, rounded down and never below 0. For 1920 x
  // 1080 that is (1920 - 129) / 2 = 895 and (1080 - 139) / 2 = 470; for a desktop 100 wide the
  // difference is negative and x becomes 0.
  const struct {
    TPoint desktop;
    int width, height;
    const char* move;
  } kCases[] = {
      {{1920, 1080}, 129, 139, "MoveForm(895,470)"},  {{1921, 1081}, 129, 139, "MoveForm(896,471)"},
      {{5760, 1080}, 129, 139, "MoveForm(2815,470)"},  // three monitors side by side
      {{100, 1080}, 129, 139, "MoveForm(0,470)"},      // narrower than the window
      {{1920, 120}, 129, 139, "MoveForm(895,0)"},      // lower than the window
      {{128, 138}, 129, 139, "MoveForm(0,0)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.move);
    FakePlatform fake;
    fake.Desktop = c.desktop;
    fake.Size = {c.width, c.height, 123, 117};
    VelmoraMain(fake, {fake.Clock(), "no such picture.bmp"});
    const auto move = std::find(fake.Calls.begin(), fake.Calls.end(), std::string(c.move));
    // Must stop here when the call is absent, as the next lines read the entries after it.
    ASSERT_NE(move, fake.Calls.end());
    EXPECT_EQ(*(move + 1), "ShowForm");
    EXPECT_EQ(*(move + 2), "RunMessageLoop");
  }
}

TEST(ShellStartup, MinimisedStartGoesToTheTrayAndIsPlacedWhenFirstShown) {
  FakePlatform fake;
  fake.StartMinimised = true;
  std::vector<std::string> before_loop;
  fake.LoopScript = [&](FakePlatform& f) {
    // Splits the record in two: what led up to the loop is kept here, and after the clear
    // fake.Calls holds only what the double click causes.
    before_loop = f.Calls;
    f.Calls.clear();
    f.Events->OnTrayDoubleClick();
  };
  VelmoraMain(fake, {fake.Clock(), "no such picture.bmp"});

  ASSERT_GE(before_loop.size(), 4U);
  EXPECT_EQ(std::vector<std::string>(before_loop.end() - 4, before_loop.end()),
            (std::vector<std::string>{"MinimizeApplication", "HideForm", "HideApplication",
                                      "RunMessageLoop"}));
  EXPECT_FALSE(std::count(before_loop.begin(), before_loop.end(), "ShowForm"));
  // The centring skipped by the minimised start is made up for at the first showing, before the
  // window becomes visible.
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"MoveForm(895,470)", "ShowForm", "ShowApplication"}));
  EXPECT_TRUE(fake.IconShown);
}

TEST(ShellStartup, MinimisedStartWithoutTrayShowsTheClockInstead) {
  FakePlatform fake;
  fake.StartMinimised = true;
  fake.TrayThere = false;
  VelmoraMain(fake, {fake.Clock(), "no such picture.bmp"});
  ASSERT_GE(fake.Calls.size(), 6U);
  // Minimising tries the icon once more; as there is still no tray to hide in, the window is
  // placed and shown, so the user is not left without any way to reach the clock.
  EXPECT_EQ(std::vector<std::string>(fake.Calls.end() - 6, fake.Calls.end()),
            (std::vector<std::string>{"MinimizeApplication", "ShowTrayIcon", "MoveForm(895,470)",
                                      "ShowForm", "ShowApplication", "RunMessageLoop"}));
  EXPECT_TRUE(fake.FormShown);
}

TEST(ShellStartup, EndingWhileTheStartErrorBoxIsOpenShowsNothing) {
  const struct {
    const char* how;
    void (*end)(FakePlatform&);
  } kCases[] = {
      {"Exit from the tray menu", [](FakePlatform& f) { f.Events->OnMenuCommand(4); }},
      {"a close request", [](FakePlatform& f) { f.Events->OnClose(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.how);
    FakePlatform fake;
    // Runs while the box for the missing picture is open, that is, in the middle of CreateForm.
    fake.WhileModalOpen = c.end;  // the box about "aquarius.bmp" is still open
    EXPECT_EQ(VelmoraMain(fake, {fake.Clock(), "no such picture.bmp"}), 0);
    EXPECT_FALSE(fake.Called("ShowForm"));
    EXPECT_FALSE(fake.FormShown);
    EXPECT_TRUE(fake.PaintTimes.empty());
    EXPECT_FALSE(fake.IconShown);
    const auto end = std::find(fake.Calls.begin(), fake.Calls.end(), "Terminate");
    ASSERT_NE(end, fake.Calls.end());
    // After Terminate the rest of the creation is dropped: no timer, no move, no showing. The main
    // block still enters the message loop, which then has to end by itself.
    EXPECT_EQ(std::vector<std::string>(end + 1, fake.Calls.end()),
              (std::vector<std::string>{"RunMessageLoop"}));
  }
}

TEST(ShellStartup, RegionIsTheCircleOnTheClientCentre) {
  // The side frame is half the width the client area leaves over, and the caption takes the rest
  // of the height. For 129 x 139 around 123 x 117 these are 3 and 19, so the centre is (3 + 61, 19
  // + 58) = (64,77), and 60 each way gives 4,17,124,137. The last case keeps the 60 because only
  // the size differs, not the scale.
  const struct {
    TFormSize size;
    const char* region;
  } kCases[] = {
      {{129, 139, 123, 117}, "SetFormEllipticRegion(4,17,124,137)"},
      {{123, 117, 123, 117}, "SetFormEllipticRegion(1,-2,121,118)"},   // no frame at all
      {{131, 145, 123, 117}, "SetFormEllipticRegion(5,22,125,142)"},   // 4-pixel frame
      {{160, 170, 154, 148}, "SetFormEllipticRegion(20,33,140,153)"},  // scaled form
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.region);
    FakePlatform fake;
    fake.Size = c.size;
    TForm1 form(fake, fake.Clock(), "no such picture.bmp");
    form.CreateForm();
    EXPECT_TRUE(fake.Called(c.region));
    // The layers follow the client size the window really got.
    EXPECT_EQ(form.Face().ClientWidth(), c.size.ClientWidth);
    EXPECT_EQ(form.Face().ClientHeight(), c.size.ClientHeight);
  }
}

// Breaks one step of the creation at a time and checks which later steps still run.
class ShellCreationFailure : public ::testing::Test {
 protected:
  // Stops after CreateForm, with no Show and no loop. The title is set by hand because
  // VelmoraMain, which normally sets it, is not used here.
  void Create(const std::string& picture) {
    fake.Now = EncodeTime(10, 8, 30, 500);
    fake.Title = "Velmora";
    form.emplace(fake, fake.Clock(), picture);
    form->CreateForm();
  }
  // Declared before the form, so it is destroyed after the form built on it.
  FakePlatform fake;
  // Stays empty until Create, which lets a test set the fake's failures first.
  std::optional<TForm1> form;
};

TEST_F(ShellCreationFailure, BrokenPictureIsReportedAndTheClockRunsOn) {
  Create(NotABitmap("startup_broken.bmp"));
  EXPECT_EQ(fake.ErrorBoxes, (std::vector<std::string>{"Bitmap image is not valid."}));
  EXPECT_TRUE(form->Face().BackBitmap.Empty());
  EXPECT_TRUE(form->Face().HasDial());
  EXPECT_TRUE(fake.TimerArmed);
  // The time is counted in days, so the hands' time is set back by 0.01 day, or 864 seconds.
  EXPECT_DOUBLE_EQ(form->Face().LastHandsTime, fake.Now - 0.01);
  // Minimising still hides into the tray.
  form->Show();
  fake.MinimizeApplication();
  EXPECT_FALSE(fake.FormShown);
}

TEST_F(ShellCreationFailure, MissingPictureNamesTheFullPath) {
  const std::string path = testing::TestFilePath("startup_missing.bmp");
  // Makes sure no earlier run left a file under this name.
  std::remove(path.c_str());
  Create(path);
  ASSERT_EQ(fake.ErrorBoxes.size(), 1U);
  const std::string& text = fake.ErrorBoxes[0];
  EXPECT_EQ(text.rfind("Cannot open file \"" + path + "\". ", 0), 0U) << text;
  EXPECT_EQ(text.back(), '.');
  EXPECT_TRUE(fake.TimerArmed);
}

TEST_F(ShellCreationFailure, NoNotificationAreaIsNotReported) {
  fake.TrayThere = false;
  Create("no such picture.bmp");
  EXPECT_FALSE(form->TrayIconShown());
  EXPECT_EQ(fake.ErrorBoxes.size(), 1U);  // the picture's only
  EXPECT_TRUE(fake.TimerArmed);
  // The steps after the icon went on as usual.
  EXPECT_TRUE(form->MinimizeHooked());
}

TEST_F(ShellCreationFailure, NoTimerEndsTheSequenceThere) {
  fake.TimerFails = true;
  Create("no such picture.bmp");
  // The picture's box comes first and the timer's second, in the order of the creation steps.
  ASSERT_EQ(fake.ErrorBoxes.size(), 2U);
  EXPECT_EQ(fake.ErrorBoxes[1], "Not enough timers available.");
  EXPECT_TRUE(form->Face().HasDial());  // drawn before the timer
  // Still the initial value: setting this time and hooking the minimising both come after the
  // timer, so neither was done.
  EXPECT_EQ(form->Face().LastHandsTime, 0.0);
  EXPECT_FALSE(form->MinimizeHooked());
  form->Show();
  fake.Calls.clear();
  fake.MinimizeApplication();
  // Compare the minimised start above, where HideForm and HideApplication follow this call.
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"MinimizeApplication"}));
  // Nothing hides it into the tray, but the system hides it with the minimised
  // application window that owns it; the icon brings it back.
  EXPECT_FALSE(fake.FormShown);
  fake.Events->OnTrayDoubleClick();
  EXPECT_TRUE(fake.FormShown);
  // The tick is still owed: once the system has a timer again, the clock runs.
  fake.TimerFails = false;
  // The tray's appearance is also the occasion to try the timer again.
  fake.Events->OnTrayAppeared();
  EXPECT_TRUE(fake.TimerArmed);
  // The count is unchanged, so the second try reported nothing.
  EXPECT_EQ(fake.ErrorBoxes.size(), 2U);
}

}  // namespace
}  // namespace velmora
