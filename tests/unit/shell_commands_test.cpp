/*
 * Sends the clock's menu commands through a fake platform and checks what the user would see: the
 * platform calls made, the frames painted and the state the form keeps. A test starts the form,
 * sets the answer a dialog will give, then raises OnMenuCommand with the item's position: 0 for
 * the hands' colour, 1 for the picture, 2 for the about text. An answer that is not set stands for
 * a cancelled dialog. A new colour waits for the next paint, while a new picture redraws the dial
 * at once and asks for a repaint.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/datetime.h"
#include "shell/Unit1.h"
#include "tests/support/fake_platform.h"
#include "tests/support/shell_fixture.h"

namespace velmora {
namespace {

using testing::ColorNear;
using testing::ShellTest;

// TColor keeps red in its lowest byte, so this is pure red and 0x00FF00 below is pure green.
constexpr TColor kRed = 0x0000FF;

std::vector<std::uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// Where each hand lies at 10:08 and the given second (half a minute or so from the
// fixture's 10:08:30), away from the others and the dots.
bool AllHandsIn(const TBitmap& frame, TColor color, unsigned second = 30) {
  // The second hand moves 6 degrees a second and is sampled 32 pixels from the centre (61,58). At
  // second 30 the angle is half a turn, the sine is 0 and the cosine -1, which gives the point
  // (61,90).
  const double angle = second * 6 * 3.14159 / 180;
  const int x = 61 + static_cast<int>(std::lround(std::sin(angle) * 32));
  const int y = 58 - static_cast<int>(std::lround(std::cos(angle) * 32));
  // These two points are fixed on the minute and hour hands as they stand at 10:08, so the check
  // holds only while the painted time is within that minute.
  return ColorNear(frame, x, y, color) && ColorNear(frame, 76, 45, color) &&
         ColorNear(frame, 49, 50, color);
}

// Reads the second from the last recorded paint, so a check after a tick follows the time really
// drawn. At least one paint must have happened.
unsigned ShownSecond(const testing::FakePlatform& fake) {
  return DecodeTime(fake.PaintTimes.back()).Sec;
}

int CountColor(const TBitmap& frame, TColor color) {
  int n = 0;
  // Counts exact matches only; a pixel merely close to the colour is left out.
  for (TColor c : frame.Pixels()) n += c == color ? 1 : 0;
  return n;
}

TEST_F(ShellTest, HandColourShowsOnAllHandsAtTheNextTickNotAtOnce) {
  Start();
  fake.ColorAnswer = kRed;
  // Drops the calls made by Start, so the comparison below sees the command's calls alone.
  fake.Calls.clear();
  fake.Events->OnMenuCommand(0);
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ExecuteColorDialog"}));  // no repaint asked for
  EXPECT_EQ(form->Face().HandColor, kRed);
  // The last frame is still the one painted before the choice.
  EXPECT_EQ(CountColor(fake.LastFrame, kRed), 0);

  fake.FireTimer();
  EXPECT_TRUE(AllHandsIn(fake.LastFrame, kRed, ShownSecond(fake)));

  // The dialog opened with black the first time, and opens with the choice next.
  fake.ColorAnswer = 0x00FF00;
  fake.Events->OnMenuCommand(0);
  ASSERT_EQ(fake.ColorDialogOpenedWith.size(), 2U);
  EXPECT_EQ(fake.ColorDialogOpenedWith[0].Color, clBlack);
  EXPECT_EQ(fake.ColorDialogOpenedWith[1].Color, kRed);
  // The choice also goes into the first custom colour, so the next opening offers it there as
  // well.
  EXPECT_EQ(fake.ColorDialogOpenedWith[1].CustomColors[0], kRed);
}

TEST_F(ShellTest, CancelledColourChangesNothingWhateverTheDialogLeftBehind) {
  Start();
  fake.ColorAnswer = kRed;
  fake.Events->OnMenuCommand(0);
  // Taken after a confirmed red, not from the initial state, so a cancel that fell back to the
  // defaults would be noticed too.
  const TColorDialogState before = form->ColorDialog1;
  fake.ColorAnswer.reset();
  fake.Events->OnMenuCommand(0);
  EXPECT_EQ(form->Face().HandColor, kRed);
  EXPECT_EQ(form->ColorDialog1.Color, before.Color);
  EXPECT_EQ(form->ColorDialog1.CustomColors, before.CustomColors);
}

TEST_F(ShellTest, ColourChosenInTheTrayShowsWhenTheClockComesBack) {
  Start();
  fake.MinimizeApplication();
  fake.ColorAnswer = kRed;
  fake.Events->OnMenuCommand(0);
  // A tick in the tray leaves the last frame without the new colour; the double click below must
  // bring it without another tick.
  fake.FireTimer();
  EXPECT_EQ(CountColor(fake.LastFrame, kRed), 0);
  fake.Events->OnTrayDoubleClick();
  EXPECT_TRUE(AllHandsIn(fake.LastFrame, kRed, ShownSecond(fake)));
}

TEST_F(ShellTest, PictureDialogOpensOnTheFiveEntriesAndCancelKeepsEverything) {
  Start();
  // A copy, so a dial redrawn by mistake would differ from it.
  const TBitmap dial = form->Face().Image1();
  fake.Calls.clear();
  fake.Events->OnMenuCommand(1);
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ExecuteOpenPictureDialog"}));
  ASSERT_EQ(fake.PictureDialogOpenedWith.size(), 1U);
  const TOpenPictureDialogState& opened = fake.PictureDialogOpenedWith[0];
  EXPECT_EQ(opened.Filter,
            "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|"
            "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf");
  // The index counts from 1, so this selects the \"All\" entry.
  EXPECT_EQ(opened.FilterIndex, 1);
  EXPECT_EQ(opened.FileName, "");
  // The fake's cancel scribbles on the state it was handed: none of it may stick.
  EXPECT_EQ(form->OpenPictureDialog1.FileName, "");
  EXPECT_EQ(form->OpenPictureDialog1.FilterIndex, 1);
  EXPECT_EQ(form->Face().Image1(), dial);
  EXPECT_TRUE(fake.ErrorBoxes.empty());
}

struct BadPicture {
  const char* name;
  std::vector<std::uint8_t> bytes;  // empty: the file does not exist
  const char* text;                 // nullptr: the "Cannot open file" text
};

TEST_F(ShellTest, PictureThatWillNotLoadIsReportedAndLeavesTheFace) {
  std::vector<std::uint8_t> planes2 = testing::SolidBmp24(2, 2, kRed);
  // Byte 26 is 14 bytes of file header plus 12 into the info header, after its size, width and
  // height. It is the low byte of a count that must be 1.
  planes2[26] = 2;  // the info header's plane count
  // Text, icon and metafile are all longer than the 14-byte file header, so they fail on their
  // content. The 10 bytes of cmd_short.bmp end inside that header and give the read error instead.
  const BadPicture kCases[] = {
      {"cmd_text.bmp", Bytes("plain text, longer than a bitmap file header\n"),
       "Bitmap image is not valid."},
      {"cmd_icon.ico",
       {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0, 0, 0, 0},
       "Bitmap image is not valid."},
      {"cmd_emf.emf",
       {1, 0, 0, 0, 108, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "Bitmap image is not valid."},
      {"cmd_missing.bmp", {}, nullptr},
      {"cmd_short.bmp", {'B', 'M', 60, 0, 0, 0, 0, 0, 0, 0}, "Stream read error."},
      {"cmd_planes.bmp", planes2, "Bitmap image is not valid."},
  };
  Start();
  const TBitmap dial = form->Face().Image1();
  const TBitmap back = form->Face().BackBitmap;
  for (const BadPicture& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string path = testing::TestFilePath(c.name);
    if (c.bytes.empty()) {
      // A file left by an earlier run would make this case load something.
      std::remove(path.c_str());
    } else {
      path = testing::WriteTestFile(c.name, c.bytes);
    }
    fake.FileAnswer = path;
    // Differs from the initial 1, so the check at the end of the loop can tell that the index was
    // stored even though the load failed.
    fake.FilterIndexAnswer = 3;
    fake.Calls.clear();
    fake.ErrorBoxes.clear();
    fake.Events->OnMenuCommand(1);

    ASSERT_EQ(fake.ErrorBoxes.size(), 1U);
    if (c.text != nullptr) {
      EXPECT_EQ(fake.ErrorBoxes[0], c.text);
    } else {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      // The reason that follows is left open except for its closing full stop.
      EXPECT_EQ(fake.ErrorBoxes[0].rfind("Cannot open file \"" + path + "\". ", 0), 0U)
          << fake.ErrorBoxes[0];
      EXPECT_EQ(fake.ErrorBoxes[0].back(), '.');
    }
    EXPECT_FALSE(fake.Called("InvalidateForm"));
    EXPECT_EQ(form->Face().Image1(), dial);
    EXPECT_EQ(form->Face().BackBitmap, back);
    // The dialog still remembers what was confirmed in it.
    EXPECT_EQ(form->OpenPictureDialog1.FileName, path);
    EXPECT_EQ(form->OpenPictureDialog1.FilterIndex, 3);
  }
}

TEST_F(ShellTest, NewPictureRedrawsTheDialAndTheHandsKeepTurning) {
  Start();
  const TDateTime last_hands = form->Face().LastHandsTime;
  const std::string path =
      testing::WriteTestFile("cmd_green.bmp", testing::SolidBmp24(8, 8, 0x00FF00));
  fake.FileAnswer = path;
  fake.FilterIndexAnswer = 2;
  fake.Calls.clear();
  fake.Events->OnMenuCommand(1);

  EXPECT_TRUE(fake.ErrorBoxes.empty());
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ExecuteOpenPictureDialog", "InvalidateForm"}));
  // The dial is already green here, before any paint; the frame follows only after PaintNow below.
  // The picture is one solid colour, so it does not matter which of its pixels lands at this spot.
  EXPECT_EQ(form->Face().Image1().Pixel(40, 80), 0x00FF00u);
  EXPECT_EQ(form->Face().LastHandsTime, last_hands);
  EXPECT_TRUE(fake.TimerArmed);

  fake.PaintNow();
  EXPECT_EQ(fake.LastFrame.Pixel(40, 80), 0x00FF00u);
  // No tick has fired, so the default second 30 still fits.
  EXPECT_TRUE(AllHandsIn(fake.LastFrame, clBlack));

  // The cancelled dialog serves only to record the state it was opened with.
  fake.FileAnswer.reset();
  fake.Events->OnMenuCommand(1);
  EXPECT_EQ(fake.PictureDialogOpenedWith.back().FileName, path);
  EXPECT_EQ(fake.PictureDialogOpenedWith.back().FilterIndex, 2);
}

TEST_F(ShellTest, EmptyPictureFileGivesAPlainSquareWithDots) {
  // Starts from green so that the white square below proves the old picture is gone.
  Start(testing::WriteTestFile("cmd_start_green.bmp", testing::SolidBmp24(4, 4, 0x00FF00)));
  ASSERT_EQ(form->Face().Image1().Pixel(40, 80), 0x00FF00u);
  // Zero bytes count as an empty picture, not as a broken one: no error box, and the dial is
  // redrawn.
  fake.FileAnswer = testing::WriteTestFile("cmd_empty.bmp", {});
  fake.Events->OnMenuCommand(1);
  EXPECT_TRUE(fake.ErrorBoxes.empty());
  EXPECT_TRUE(form->Face().BackBitmap.Empty());
  EXPECT_EQ(form->Face().Image1().Pixel(40, 80), clWhite);
  EXPECT_GT(CountColor(form->Face().Image1(), clBlue), 0);  // the dots' fill
}

TEST_F(ShellTest, AboutNamesTheProgramItsVersionAuthorsAndWhereToReachThem) {
  Start();
  fake.Events->OnMenuCommand(2);
  ASSERT_EQ(fake.Messages.size(), 1U);
  const std::string& text = fake.Messages[0];
  EXPECT_NE(text.find("Velmora"), std::string::npos);
  EXPECT_TRUE(std::regex_match(std::string(VelmoraVersion()), std::regex(R"(\d+\.\d+\.\d+)")));
  EXPECT_NE(text.find(VelmoraVersion()), std::string::npos);
  EXPECT_NE(text.find("the Velmora developers"), std::string::npos);
  // The literals join at compile time, so VELMORA_CONTACT has to be a string literal.
  EXPECT_NE(text.find("write to " VELMORA_CONTACT "."), std::string::npos);
  EXPECT_EQ(text.find("http"), std::string::npos);
}

}  // namespace
}  // namespace velmora
