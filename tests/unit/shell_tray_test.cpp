#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/Unit1.h"
#include "tests/support/fake_platform.h"
#include "tests/support/shell_fixture.h"

namespace velmora {
namespace {

using testing::ShellTest;

TEST_F(ShellTest, TrayClickOpensTheMenuAndDoubleClickShowsTheClock) {
  Start();
  fake.Calls.clear();
  fake.Events->OnTrayClick();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"PopupMenu(1700,1050)"}));
  fake.Calls.clear();
  fake.Events->OnTrayDoubleClick();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ShowForm", "ShowApplication"}));
  ASSERT_EQ(fake.Menus.size(), 1U);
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
      f.Events->OnTrayClick();
      f.Events->OnTrayDoubleClick();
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
  fake.Events->OnTrayClick();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"PopupMenu(1700,1050)"}));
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
      {3, {"ShowForm", "ShowApplication"}},
      {-1, {}},
      {5, {}},
      {4, {"RemoveTrayIcon", "ProcessMessages", "Terminate"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.index);
    fake.Calls.clear();
    fake.Events->OnMenuCommand(c.index);
    EXPECT_EQ(fake.Calls, c.calls);
  }
}

TEST_F(ShellTest, TrayGetsTheMenuBeforeTheIconAndPopsUpTheSameOne) {
  Start();
  EXPECT_EQ(fake.TrayMenu, form->MenuCaptions());
  EXPECT_EQ(fake.TrayMenu.size(), 5U);
  EXPECT_FALSE(fake.IconShownWhenTrayMenuSet);
  fake.Events->OnTrayClick();
  ASSERT_EQ(fake.Menus.size(), 1U);
  EXPECT_EQ(fake.Menus[0], fake.TrayMenu);
}

TEST_F(ShellTest, MinimiseHidesAndShowBringsItBackWhereItWas) {
  Start();
  fake.MoveForm(300, 200);  // dragged by the user
  fake.Calls.clear();
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"MinimizeApplication", "HideForm", "HideApplication"}));
  EXPECT_FALSE(fake.FormShown);
  EXPECT_TRUE(fake.IconShown);

  // Ticks go on in the tray but paint nothing.
  const std::size_t paints = fake.PaintTimes.size();
  fake.FireTimer();
  EXPECT_EQ(fake.PaintTimes.size(), paints);
  EXPECT_TRUE(fake.TimerArmed);

  fake.Calls.clear();
  fake.Events->OnMenuCommand(3);  // Show
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ShowForm", "ShowApplication"}));
  EXPECT_EQ(fake.Position, (TPoint{300, 200}));
  EXPECT_TRUE(fake.FormShown);
  EXPECT_FALSE(fake.AppMinimized);
}

TEST_F(ShellTest, ExitFromTheTrayRemovesTheIcon) {
  Start();
  fake.MinimizeApplication();
  fake.Calls.clear();
  fake.Events->OnMenuCommand(4);
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"RemoveTrayIcon", "ProcessMessages", "Terminate"}));
  EXPECT_FALSE(fake.IconShown);
  EXPECT_TRUE(fake.Terminated);
}

TEST_F(ShellTest, ClosingTheWindowEndsLikeExit) {
  Start();
  fake.Events->OnClose();
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"RemoveTrayIcon", "ProcessMessages", "Terminate"}));
  EXPECT_FALSE(fake.IconShown);
}

TEST_F(ShellTest, NewTrayGetsTheIconAgain) {
  Start();
  fake.IconShown = false;  // Explorer restarted: its icons are gone
  fake.Events->OnTrayAppeared();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ShowTrayIcon"}));
  EXPECT_TRUE(fake.IconShown);
  EXPECT_TRUE(form->TrayIconShown());
  EXPECT_EQ(fake.TrayTips, (std::vector<std::string>{"Velmora"}));

  // A tray that appears with the icon still in it (a new display scale, a remote session)
  // leaves minimise hiding the clock.
  fake.Calls.clear();
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"MinimizeApplication", "HideForm", "HideApplication"}));
  EXPECT_FALSE(fake.FormShown);
}

TEST_F(ShellTest, IconRefusedAtLogonIsShownWhenTheTrayComes) {
  fake.TrayThere = false;  // the shell is not ready yet
  Start();
  ASSERT_FALSE(form->TrayIconShown());
  fake.TrayThere = true;
  fake.Events->OnTrayAppeared();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ShowTrayIcon"}));
  EXPECT_TRUE(form->TrayIconShown());
  EXPECT_TRUE(fake.IconShown);
}

TEST_F(ShellTest, NewTrayWithoutRoomForTheIconBringsAHiddenClockBack) {
  Start();
  fake.MinimizeApplication();
  fake.IconShown = false;  // Explorer restarted, and its new tray takes no icons
  fake.TrayThere = false;
  fake.Calls.clear();
  fake.Events->OnTrayAppeared();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ShowTrayIcon", "ShowForm", "ShowApplication"}));
  EXPECT_TRUE(fake.FormShown);
}

// The panel that held the icon ended: a hidden clock comes back, a shown one stays, and
// the icon is shown again when a tray appears.
TEST_F(ShellTest, TrayGoneBringsAHiddenClockBackUntilATrayAppears) {
  Start();
  fake.MinimizeApplication();
  fake.IconShown = false;
  fake.TrayThere = false;
  fake.Calls.clear();
  fake.Events->OnTrayGone();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ShowForm", "ShowApplication"}));
  EXPECT_FALSE(form->TrayIconShown());

  fake.Calls.clear();
  fake.Events->OnTrayGone();
  EXPECT_TRUE(fake.Calls.empty());

  // Minimised meanwhile: no icon to hide into, so the clock stays.
  fake.MinimizeApplication();
  EXPECT_TRUE(fake.FormShown);

  fake.TrayThere = true;
  fake.Calls.clear();
  fake.Events->OnTrayAppeared();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"ShowTrayIcon"}));
  fake.Calls.clear();
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"MinimizeApplication", "HideForm", "HideApplication"}));
}

TEST_F(ShellTest, TaskbarMessageWaitingAtExitDoesNotBringTheIconBack) {
  Start();
  fake.Waiting.push_back([this] { fake.Events->OnTrayAppeared(); });
  fake.Events->OnMenuCommand(4);
  EXPECT_EQ(fake.Calls,
            (std::vector<std::string>{"RemoveTrayIcon", "ProcessMessages", "Terminate"}));
  EXPECT_FALSE(fake.IconShown);
}

TEST_F(ShellTest, MinimiseWithoutIconRetriesAndNeverHidesWithNoWayBack) {
  fake.TrayThere = false;
  Start();
  ASSERT_FALSE(form->TrayIconShown());

  // Still no notification area: the clock stays up.
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"MinimizeApplication", "ShowTrayIcon", "ShowForm",
                                                  "ShowApplication"}));
  EXPECT_TRUE(fake.FormShown);
  EXPECT_FALSE(fake.AppMinimized);

  // The notification area came up meanwhile: the icon is added, then the clock hides.
  fake.TrayThere = true;
  fake.Calls.clear();
  fake.MinimizeApplication();
  EXPECT_EQ(fake.Calls, (std::vector<std::string>{"MinimizeApplication", "ShowTrayIcon", "HideForm",
                                                  "HideApplication"}));
  EXPECT_TRUE(fake.IconShown);
  EXPECT_FALSE(fake.FormShown);
}

TEST_F(ShellTest, ErrorsInHandlersAreReportedAndTheProgramGoesOn) {
  Start();
  fake.TimerFails = true;
  fake.FireTimer();
  EXPECT_EQ(fake.ErrorBoxes, (std::vector<std::string>{"Not enough timers available."}));
  // The tick's paint happened before the timer could not be re-armed.
  EXPECT_EQ(fake.Calls.at(0), "RepaintFormArea");
  fake.Events->OnTrayClick();
  EXPECT_EQ(fake.Menus.size(), 1U);
  EXPECT_TRUE(fake.Messages.empty());
}

}  // namespace
}  // namespace velmora
