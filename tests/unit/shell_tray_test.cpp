#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/Unit1.h"
#include "tests/support/fake_platform.h"
#include "tests/support/shell_fixture.h"

namespace velmora {
namespace {

using testing::ShellTest;

TEST(TrayTip, TitleIsCutAtACharacterBoundary) {
  const std::string a61(61, 'a'), a62(62, 'a'), a63(63, 'a');
  const struct {
    std::string title;
    std::string tip;
  } kCases[] = {
      {"Velmora", "Velmora"},
      {"", ""},
      {a63, a63},
      {a63 + "b", a63},
      {a62 + "\xC3\xA9", a62},               // a 2-byte character across the end
      {a61 + "\xE2\x82\xAC", a61},           // a 3-byte one
      {a61 + "\xC3\xA9", a61 + "\xC3\xA9"},  // fits exactly
      {a62 + "\xF0\x9F\x98\x80", a62},       // a 4-byte one
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.title.size());
    TNotifyIconData data;
    data.szTip.fill('x');
    SetTrayTip(data, c.title);
    EXPECT_EQ(std::string(data.szTip.data()), c.tip);
    for (std::size_t i = c.tip.size(); i < data.szTip.size(); ++i) EXPECT_EQ(data.szTip[i], '\0');
  }
}

TEST_F(ShellTest, TrayCallbackActsOnLeftPressAndDoubleClickOnly) {
  Start();
  const struct {
    std::uint32_t code;
    std::vector<std::string> calls;
  } kCases[] = {
      {0x201, {"SetForegroundForm", "PopupMenu(1700,1050)"}},  // left button down
      {0x203, {"ShowForm", "ShowApplicationWindow(1)"}},       // left double click
      {0x200, {}},                                             // mouse move
      {0x202, {}},                                             // left button up
      {0x204, {}},                                             // right button down
      {0x205, {}},                                             // right button up
      {0x206, {}},                                             // right double click
      {0x207, {}},                                             // middle button down
      {0x208, {}},                                             // middle button up
      {0x209, {}},                                             // middle double click
      {0x400, {}},                                             // balloon and version-4 codes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.code);
    fake.Calls.clear();
    fake.Events->OnTrayCallback(TrayIconId, c.code);
    EXPECT_EQ(fake.Calls, c.calls);
  }
  // The icon identifier is not looked at: there is only one icon.
  fake.Calls.clear();
  fake.Events->OnTrayCallback(7, 0x201);
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"SetForegroundForm", "PopupMenu(1700,1050)"}));
  ASSERT_EQ(fake.Menus.size(), 2U);
  EXPECT_EQ(fake.Menus[0], form->MenuCaptions());
  EXPECT_EQ(fake.Menus[0].size(), 5U);
  EXPECT_EQ(fake.Menus[0][0], "\xE6\x8C\x87\xE9\x92\x88\xE9\xA2\x9C\xE8\x89\xB2");  // hand colour
}

TEST_F(ShellTest, TrayClickWhileADialogIsOpenBringsThatDialogToTheFront) {
  Start();
  const struct {
    const char* dialog;
    int command;
  } kDialogs[] = {{"colour", 0}, {"picture", 1}, {"About", 2}};
  for (const auto& d : kDialogs) {
    SCOPED_TRACE(d.dialog);
    std::vector<std::string> while_open;
    fake.WhileModalOpen = [&](testing::FakePlatform& f) {
      f.Calls.clear();
      f.Events->OnTrayCallback(TrayIconId, TrayLButtonDown);
      f.Events->OnTrayCallback(TrayIconId, TrayLButtonDblClk);
      while_open = f.Calls;
    };
    fake.Menus.clear();
    fake.Events->OnMenuCommand(d.command);
    EXPECT_EQ(while_open,
              (std::vector<std::string>{"BringOpenDialogToFront", "BringOpenDialogToFront"}));
    EXPECT_TRUE(fake.Menus.empty());  // so no second dialog can be started either
    EXPECT_FALSE(fake.ClockAboveDialog);
  }
  // The dialog closed: the icon opens the menu again.
  fake.Calls.clear();
  fake.Events->OnTrayCallback(TrayIconId, TrayLButtonDown);
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"SetForegroundForm", "PopupMenu(1700,1050)"}));
}

TEST_F(ShellTest, MenuCommandsGoToTheItemsInMenuOrder) {
  Start();
  fake.Desktop = {1, 1};  // a second placement would show up as MoveForm(0,0)
  const struct {
    int index;
    std::vector<std::string> calls;
  } kCases[] = {
      {0, {"ExecuteColorDialog"}},
      {1, {"ExecuteOpenPictureDialog"}},
      {2, {"ShowMessage"}},
      {3, {"ShowForm", "ShowApplicationWindow(1)"}},
      {-1, {}},
      {5, {}},
      {4, {"NotifyIcon(Delete)", "ProcessMessages", "Terminate"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    fake.Calls.clear();
    fake.Events->OnMenuCommand(c.index);
    EXPECT_EQ(fake.Calls, c.calls);
  }
}

TEST_F(ShellTest, MinimiseHidesAndShowBringsItBackWhereItWas) {
  Start();
  fake.MoveForm(300, 200);  // dragged by the user
  fake.Calls.clear();
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"MinimizeApplication", "HideForm",
                                                  "ShowApplicationWindow(0)"}));
  EXPECT_FALSE(fake.FormShown);
  EXPECT_TRUE(fake.IconShown);

  // Ticks go on in the tray but paint nothing.
  const std::size_t paints = fake.PaintTimes.size();
  fake.FireTimer();
  EXPECT_EQ(fake.PaintTimes.size(), paints);
  EXPECT_TRUE(fake.TimerArmed);

  fake.Calls.clear();
  fake.Events->OnMenuCommand(3);  // Show
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ShowForm", "ShowApplicationWindow(1)"}));
  EXPECT_EQ(fake.Position, (TPoint{300, 200}));
  EXPECT_TRUE(fake.FormShown);
  EXPECT_FALSE(fake.AppMinimized);
}

TEST_F(ShellTest, ExitFromTheTrayRemovesTheIconWithTheRecordThatAddedIt) {
  Start();
  const TNotifyIconData added = form->TrayIconData;
  fake.MinimizeApplication();
  fake.Calls.clear();
  fake.Events->OnMenuCommand(4);
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"NotifyIcon(Delete)", "ProcessMessages", "Terminate"}));
  ASSERT_EQ(fake.NotifyRecords.size(), 1U);
  EXPECT_EQ(fake.NotifyRecords[0].hWnd, added.hWnd);
  EXPECT_EQ(fake.NotifyRecords[0].uID, added.uID);
  EXPECT_FALSE(fake.IconShown);
  EXPECT_TRUE(fake.Terminated);
}

TEST_F(ShellTest, ClosingTheWindowEndsLikeExit) {
  Start();
  fake.Events->OnClose();
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"NotifyIcon(Delete)", "ProcessMessages", "Terminate"}));
  EXPECT_FALSE(fake.IconShown);
}

TEST_F(ShellTest, NewTaskbarGetsTheIconAgain) {
  Start();
  fake.IconShown = false;  // Explorer restarted: its icons are gone
  fake.Events->OnTaskbarCreated();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"NotifyIcon(Add)"}));
  EXPECT_TRUE(fake.IconShown);
  EXPECT_EQ(fake.NotifyRecords.at(0).uID, TrayIconId);
  EXPECT_STREQ(fake.NotifyRecords.at(0).szTip.data(), "Velmora");
}

TEST_F(ShellTest, TaskbarMessageThatKeptTheIconLeavesMinimiseHidingTheClock) {
  // The shell also announces a new taskbar when the display scale changes or a remote
  // session connects, and then every icon is still in place.
  Start();
  fake.Events->OnTaskbarCreated();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"NotifyIcon(Add)", "NotifyIcon(Modify)"}));
  EXPECT_TRUE(form->TrayIconShown());
  EXPECT_TRUE(fake.IconShown);

  fake.Calls.clear();
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"MinimizeApplication", "HideForm",
                                                  "ShowApplicationWindow(0)"}));
  EXPECT_FALSE(fake.FormShown);
}

TEST_F(ShellTest, IconRefusedAtLogonIsAddedWhenTheTaskbarComes) {
  fake.NotifyAddSucceeds = false;  // the shell is not ready yet
  Start();
  ASSERT_FALSE(form->TrayIconShown());
  fake.NotifyAddSucceeds = true;
  fake.Events->OnTaskbarCreated();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"NotifyIcon(Add)"}));
  EXPECT_TRUE(form->TrayIconShown());
  EXPECT_TRUE(fake.IconShown);
}

TEST_F(ShellTest, NewTaskbarWithoutRoomForTheIconBringsAHiddenClockBack) {
  Start();
  fake.MinimizeApplication();
  fake.IconShown = false;  // Explorer restarted, and its new tray takes no icons
  fake.NotifyAddSucceeds = false;
  fake.Calls.clear();
  fake.Events->OnTaskbarCreated();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"NotifyIcon(Add)", "NotifyIcon(Modify)",
                                                  "ShowForm", "ShowApplicationWindow(1)"}));
  EXPECT_TRUE(fake.FormShown);
}

TEST_F(ShellTest, TaskbarMessageWaitingAtExitDoesNotBringTheIconBack) {
  Start();
  fake.Waiting.push_back([this] { fake.Events->OnTaskbarCreated(); });
  fake.Events->OnMenuCommand(4);
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"NotifyIcon(Delete)", "ProcessMessages", "Terminate"}));
  EXPECT_FALSE(fake.IconShown);
}

TEST_F(ShellTest, MinimiseWithoutIconRetriesAndNeverHidesWithNoWayBack) {
  fake.NotifyAddSucceeds = false;
  Start();
  ASSERT_FALSE(form->TrayIconShown());

  // Still no notification area: the clock stays up.
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"MinimizeApplication", "NotifyIcon(Add)",
                                                  "NotifyIcon(Modify)", "ShowForm",
                                                  "ShowApplicationWindow(1)"}));
  EXPECT_TRUE(fake.FormShown);
  EXPECT_FALSE(fake.AppMinimized);

  // The notification area came up meanwhile: the icon is added, then the clock hides.
  fake.NotifyAddSucceeds = true;
  fake.Calls.clear();
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"MinimizeApplication", "NotifyIcon(Add)",
                                                  "HideForm", "ShowApplicationWindow(0)"}));
  EXPECT_TRUE(fake.IconShown);
  EXPECT_FALSE(fake.FormShown);
}

TEST_F(ShellTest, ErrorsInHandlersAreReportedAndTheProgramGoesOn) {
  Start();
  fake.TimerFails = true;
  fake.FireTimer();
  EXPECT_EQ(fake.ErrorBoxes, (std::vector<std::string>{"Not enough timers available."}));
  // The tick's paint happened before the timer could not be re-armed.
  EXPECT_EQ(fake.Calls.at(0), "RepaintForm");
  fake.Events->OnTrayCallback(TrayIconId, 0x201);
  EXPECT_EQ(fake.Menus.size(), 1U);
  EXPECT_TRUE(fake.Messages.empty());
}

}  // namespace
}  // namespace velmora
