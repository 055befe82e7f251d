#include "tests/wine/desktop_scenarios.h"

#include "tests/wine/driver_windows.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "tests/wine/boxes.h"
#include "tests/wine/clock_process.h"
#include "tests/wine/dialog_controls.h"
#include "tests/wine/driver_basics.h"
#include "tests/wine/menus.h"
#include "tests/wine/observer.h"
#include "tests/wine/process_windows.h"
#include "tests/wine/real_input.h"

namespace velmora_driver {
namespace {

bool HideToTray(HWND clock) {
  PostMessageW(clock, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  return WaitFor([&] { return !IsWindowVisible(clock); });
}

std::string ExitText(const std::optional<DWORD>& code) {
  return code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s");
}

// Two presses on the icon within the double-click time are a double click, whatever
// came between them (the menu's loop may have taken a press the tray never saw): as a
// user's hand, a click waits that long after the last press.
void WaitOutDoubleClick(DWORD last_press) {
  const DWORD apart = GetDoubleClickTime() + 100;
  WaitFor([&] { return GetTickCount() - last_press > apart; }, apart + 1000);
}

std::string Click(POINT at, const char* extra = "") {
  return Xdotool(Fmt("mousemove %ld %ld click %s1", at.x, at.y, extra));
}

// Waits until the menu is gone and stays gone while the clock handles one more
// message: the double click's leftovers come before it.
bool NoMenuAfter(DWORD pid, HWND clock) {
  if (!WaitFor([&] { return FindMenuWindow(pid) == nullptr; }, 5000)) return false;
  DWORD_PTR r = 0;
  SendMessageTimeoutW(clock, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
  return FindMenuWindow(pid) == nullptr;
}

// Waits while handling the driver's own window messages, so a close sent to the
// driver's window would take effect and show.
bool Pumped(const std::function<bool()>& cond, DWORD ms = kTimeoutMs) {
  return WaitFor(
      [&] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
          TranslateMessage(&m);
          DispatchMessageW(&m);
        }
        return cond();
      },
      ms);
}

bool Same(const RECT& a, const RECT& b) {
  return EqualRect(&a, &b) != FALSE;
}

RECT RectOf(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  return r;
}

RECT PrimaryWorkArea() {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info);
  return info.rcWork;
}

RECT MenuRect(HWND menu) {
  RECT r{};
  GetWindowRect(menu, &r);
  return r;
}

// Whether the X window of `clock` is on the screen in the window manager's normal
// state: mapped, not iconic (WM_STATE) and not hidden (_NET_WM_STATE).
bool NormalOnScreen(HWND clock, std::string& why) {
  const auto id = XWindowOf(clock);
  if (!id) {
    why = "no X window";
    return false;
  }
  const auto props = XProperties(*id, "WM_STATE _NET_WM_STATE");
  if (!props) {
    why = "xprop failed";
    return false;
  }
  why = *props;
  std::replace(why.begin(), why.end(), '\n', ' ');
  return props->find("window state: Normal") != std::string::npos &&
         props->find("_NET_WM_STATE_HIDDEN") == std::string::npos;
}

}  // namespace

// The keyboard on the icon, as the shell reports it to an icon of version 4 (Wine's
// tray has no keyboard, so the notices are posted as the shell sends them): Enter or
// Space, and Shift+F10 or the menu key, open the menu at the icon. The mouse's own
// notices of version 4 add nothing: a left click opens one menu, a right click none.
int TrayKeys(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the tray keyboard test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  WaitFor([&] { return TrayIconPresent(clock); });
  // Somewhere the pointer is not: the menu must open at the icon the shell names.
  const POINT icon{300, 400};
  Xdotool("mousemove 900 100");
  const struct {
    const char* what;
    UINT event;
  } keys[] = {{"Enter or Space (NIN_KEYSELECT)", NIN_KEYSELECT},
              {"Enter (NIN_SELECT with no click)", NIN_SELECT},
              {"Shift+F10 or the menu key (WM_CONTEXTMENU)", WM_CONTEXTMENU}};
  for (const auto& k : keys) {
    g_prefix = std::string("tray keyboard: ") + k.what + ": ";
    WaitFocusSettled();
    PostTray(clock, k.event, icon);
    HWND menu = nullptr;
    if (!Check("opens the menu", WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; }),
               "no menu")) {
      continue;
    }
    const RECT r = MenuRect(menu);
    // Left-aligned at the point, unless the screen's edge pushed it.
    Check("the menu opens at the icon", r.left == icon.x && r.top == icon.y,
          "menu at " + RectText(r));
    Check("Escape closes it", CloseMenuWithEscape(pid, menu));
  }

  g_prefix = "tray keyboard: ";
  // Enter sends its select twice on some shells: the second, while the menu is up,
  // must not open another over it, nor close it.
  WaitFocusSettled();
  PostTray(clock, NIN_KEYSELECT, icon);
  PostTray(clock, NIN_KEYSELECT, icon);
  HWND menu = nullptr;
  WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; });
  RoundTrip(clock);
  Check("a second select while the menu is up leaves that one menu",
        menu != nullptr && FindMenuWindow(pid) == menu && MenuRect(menu).left == icon.x,
        menu ? "menu " + WindowList({FindMenuWindow(pid)}) : std::string("no menu"));
  if (menu) ChooseMenuItem(pid, menu, kShowItem);  // the clock is shown already
  WaitFor([&] { return FindMenuWindow(pid) == nullptr; });

  // A left click as version 4 reports it: the press opens the menu at the pointer;
  // the release's select that follows opens no second one once this one closes.
  WaitFocusSettled();
  POINT pointer{};
  GetCursorPos(&pointer);
  PostTray(clock, WM_LBUTTONDOWN, pointer);
  PostTray(clock, WM_LBUTTONUP, pointer);
  PostTray(clock, NIN_SELECT, pointer);
  menu = nullptr;
  WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; });
  if (Check("a left click opens the menu at the pointer",
            menu != nullptr && MenuRect(menu).left == pointer.x && MenuRect(menu).top == pointer.y,
            menu ? "menu at " + RectText(MenuRect(menu)) : std::string("no menu"))) {
    CloseMenuWithEscape(pid, menu);
    RoundTrip(clock);
    Check("the click's select opens no second menu", FindMenuWindow(pid) == nullptr,
          "a menu opened");
    if (HWND again = FindMenuWindow(pid)) CloseMenuWithEscape(pid, again);
  }

  // A right click with its context-menu request, then a double click queued behind
  // it: once the clock is back, the right click has been handled, and it opened
  // nothing.
  if (Check("hidden into the tray", HideToTray(clock))) {
    PostTray(clock, WM_RBUTTONDOWN, pointer);
    PostTray(clock, WM_RBUTTONUP, pointer);
    PostTray(clock, WM_CONTEXTMENU, pointer);
    PostTray(clock, WM_LBUTTONDBLCLK, pointer);
    const bool back = WaitFor([&] { return IsWindowVisible(clock) != FALSE; });
    Check("a right click opens nothing, a double click shows the clock",
          back && FindMenuWindow(pid) == nullptr,
          back ? std::string("a menu opened") : std::string("the clock stays hidden"));
    if (HWND left = FindMenuWindow(pid)) CloseMenuWithEscape(pid, left);
  }
  CloseExpectingZero(clock_proc, clock, "close ends with exit code 0");
  return 0;
}

// Minimised by the system rather than by the program: by another program's
// ShowWindow, and under a window manager by the window manager itself (an iconify
// request, as its keys or its menu make). Each hides the clock into the tray; the
// real tray's double click and Show bring it back in its normal state, with no other
// window of the clock's on the screen.
int Iconify(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the iconify test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  WaitFor([&] { return TrayIconPresent(clock); });
  const std::optional<POINT> icon = TrayIconPoint();
  if (!Check("the Wine System Tray shows", icon.has_value(), "no tray window")) return 1;
  const auto clock_x = XWindowOf(clock);
  if (!Check("the clock has an X window", clock_x.has_value())) return 1;
  const RECT before = RectOf(clock);
  DWORD last_press = GetTickCount() - GetDoubleClickTime() - 200;

  auto back_normal = [&](const char* how) {
    std::string why;
    const bool shown = Pumped([&] { return IsWindowVisible(clock) != 0 && !IsIconic(clock); });
    Check(std::string(how) + " shows the clock, not minimised", shown,
          IsIconic(clock) ? "minimised" : "hidden");
    Check(std::string(how) + ": the window manager shows it in its normal state",
          shown && WaitFor([&] { return NormalOnScreen(clock, why); }, 5000), why);
    Check(std::string(how) + ": at the same place", Same(RectOf(clock), before),
          RectText(RectOf(clock)) + ", was " + RectText(before));
    const auto named = VisibleXWindowsNamed("Velmora");
    Check(std::string(how) + ": the clock is the only window of that name on the screen",
          named && named->size() == 1 && named->front() == *clock_x,
          named ? Fmt("%zu such windows", named->size()) : std::string("xdotool failed"));
  };
  auto hidden_to_tray = [&](const char* how) {
    return Check(std::string(how) + " hides the clock into the tray",
                 Pumped([&] { return TopLevelWindows(pid, true).empty(); }, 10000),
                 "still visible: " + WindowList(TopLevelWindows(pid, true))) &&
           Check(std::string(how) + ": the icon stays", TrayIconPresent(clock));
  };

  g_prefix = "iconify: another program's minimise: ";
  ShowWindow(clock, SW_MINIMIZE);
  if (hidden_to_tray("ShowWindow(SW_MINIMIZE)")) {
    PostTray(clock, WM_LBUTTONDBLCLK);
    back_normal("the double click");
  }

  for (int round = 1; round <= 2; ++round) {
    g_prefix = Fmt("iconify: the window manager's, round %d: ", round);
    const std::string err = Xdotool(Fmt("windowminimize %lu", *clock_x));
    if (!Check("xdotool asks the window manager to iconify the clock", err.empty(), err)) break;
    if (!hidden_to_tray("the window manager's iconify")) break;
    if (round == 1) {
      WaitOutDoubleClick(last_press);
      const std::string click = Click(*icon, "--repeat 2 --delay 80 ");
      last_press = GetTickCount();
      Check("xdotool double-clicks the icon", click.empty(), click);
      back_normal("a real double click on the icon");
      const bool gone = NoMenuAfter(pid, clock);
      if (!Check("the double click leaves no menu open", gone)) {
        CloseMenuWithEscape(pid, FindMenuWindow(pid));
      }
    } else {
      WaitOutDoubleClick(last_press);
      Click(*icon);
      last_press = GetTickCount();
      HWND menu = nullptr;
      if (!Check("a real click opens the menu",
                 WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; }, 5000),
                 "no menu")) {
        break;
      }
      ChooseMenuItemUntil(pid, menu, kShowItem, [&] { return IsWindowVisible(clock) != 0; });
      back_normal("Show");
    }
  }
  g_prefix = "iconify: ";
  CloseExpectingZero(clock_proc, clock, "close ends with exit code 0");
  return 0;
}

// A press and release with no gap on the face (xdotool click 1) is a click: the clock
// does not follow the pointer afterwards. A real drag still moves it by the pointer's
// way.
int QuickFaceClick(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the quick-click test");
  if (!s) return 1;
  HWND clock = s->clock;
  WaitFor([&] { return TrayIconPresent(clock); });
  POINT centre{kClientW / 2, kClientH / 2};
  ClientToScreen(clock, &centre);
  // The clock in front first, as after a start or any earlier click on it: only an
  // active window's caption press starts a move.
  SetForegroundWindow(clock);
  Check("the clock is the foreground window",
        WaitFor([&] { return GetForegroundWindow() == clock; }, 5000),
        "foreground " + WindowList({GetForegroundWindow()}));
  const auto clock_x = XWindowOf(clock);
  if (!Check("the clock has an X window", clock_x.has_value())) return 1;
  // Both the program's and the X server's idea of the place: a move the window
  // manager makes shows on the X server first.
  auto place = [&] {
    const RECT r = RectOf(clock);
    const auto x = XWindowPlace(*clock_x);
    return x ? Fmt("(%ld,%ld) X (%ld,%ld)", r.left, r.top, x->x, x->y) : std::string("?");
  };
  for (int round = 1; round <= 3; ++round) {
    g_prefix = Fmt("quick click on the face, round %d: ", round);
    const std::string before = place();
    const std::string err = Click(centre);
    if (!Check("xdotool clicks the face", err.empty(), err)) continue;
    RoundTrip(clock);
    Xdotool(Fmt("mousemove %ld %ld", centre.x + 150, centre.y + 90));
    Xdotool(Fmt("mousemove %ld %ld", centre.x + 170, centre.y + 110));
    // A clock stuck to the pointer follows each move at once: the wait is for the
    // fault to show, not for a condition to become true.
    const bool followed = Pumped([&] { return place() != before; }, 2000);
    Check("the clock does not follow the pointer after the click", !followed,
          "moved from " + before + " to " + place());
    if (followed) {
      Xdotool(Fmt("mousemove %ld %ld click 1", centre.x, centre.y));  // ends the move
      Pumped([&] { return place() != before; }, 2000);
    }
    Xdotool(Fmt("mousemove %ld %ld", centre.x, centre.y));
  }
  g_prefix = "quick click on the face: ";
  const RECT before = RectOf(clock);
  // As a hand drags: each step reaches the clock (or the window manager's move) before
  // the next one is made.
  std::string drag = Xdotool(Fmt("mousemove %ld %ld mousedown 1", centre.x, centre.y));
  for (const POINT step : {POINT{5, 2}, POINT{20, 10}, POINT{40, 30}}) {
    RoundTrip(clock);
    drag += Xdotool(Fmt("mousemove %ld %ld", centre.x + step.x, centre.y + step.y));
  }
  RoundTrip(clock);
  const std::string up = Xdotool("mouseup 1");
  const RECT want{before.left + 40, before.top + 30, before.right + 40, before.bottom + 30};
  Check("a real drag on the face moves the clock with the pointer",
        drag.empty() && up.empty() && Pumped([&] { return Same(RectOf(clock), want); }, 5000),
        drag + up + " at " + RectText(RectOf(clock)) + ", expected " + RectText(want));
  CloseExpectingZero(clock_proc, clock, "close ends with exit code 0");
  return 0;
}

// A double click shows the clock and leaves no menu; a single press still opens the
// menu at once.
int DoubleClick(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the double-click test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  WaitFor([&] { return TrayIconPresent(clock); });

  // The notifications as the shell sends them when the second press reaches the icon
  // (the menu the first press opened is up meanwhile).
  const struct {
    const char* what;
    UINT second;
  } posted[] = {{"posted press then double-click notification", WM_LBUTTONDBLCLK},
                {"posted press then a second press", WM_LBUTTONDOWN}};
  for (const auto& p : posted) {
    g_prefix = std::string("double click: ") + p.what + ": ";
    if (!Check("hidden into the tray first", HideToTray(clock))) continue;
    HWND menu = OpenTrayMenu(pid, clock);
    if (!Check("the first press opens the menu", menu != nullptr, "no menu")) continue;
    PostTray(clock, p.second);
    Check("shows the clock", WaitFor([&] { return IsWindowVisible(clock) != 0; }, 5000),
          "the clock stays hidden");
    const bool gone = NoMenuAfter(pid, clock);
    Check("leaves no menu open", gone, "the menu is still open");
    if (!gone) CloseMenuWithEscape(pid, FindMenuWindow(pid));
  }

  g_prefix = "double click: real clicks: ";
  const std::optional<POINT> icon = TrayIconPoint();
  if (!Check("the Wine System Tray shows", icon.has_value(), "no tray window")) return 1;
  DWORD last_press = GetTickCount();
  for (int round = 1; round <= 3; ++round) {
    g_prefix = Fmt("double click: real clicks, round %d: ", round);
    if (!Check("hidden into the tray first", HideToTray(clock))) continue;
    WaitOutDoubleClick(last_press);
    const std::string err = Click(*icon, "--repeat 2 --delay 80 ");
    last_press = GetTickCount();
    if (!Check("xdotool double-clicks the icon", err.empty(), err)) continue;
    Check("shows the clock", WaitFor([&] { return IsWindowVisible(clock) != 0; }, 5000),
          "the clock stays hidden");
    const bool gone = NoMenuAfter(pid, clock);
    Check("leaves no menu open", gone, "the menu is still open");
    if (!gone) CloseMenuWithEscape(pid, FindMenuWindow(pid));
  }

  g_prefix = "double click: ";
  WaitOutDoubleClick(last_press);
  Click(*icon);
  HWND menu = nullptr;
  Check("a single real click still opens the menu",
        WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; }, 5000), "no menu");
  if (menu) ChooseMenuItemUntil(pid, menu, kExitItem, [&] { return !clock_proc.Running(); });
  const auto code = clock_proc.WaitExit();
  Check("Exit ends with exit code 0", code == 0u, ExitText(code));
  return 0;
}

// A click on the face activates the clock; Alt+F4 then closes it as its close command
// does: exit code 0 and no icon left.
int ClickThenAltF4(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the Alt+F4 test");
  if (!s) return 1;
  HWND clock = s->clock;
  WaitFor([&] { return TrayIconPresent(clock); });
  // Another program in front first, so the click is what activates the clock.
  HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               20, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  SetForegroundWindow(other);
  POINT centre{kClientW / 2, kClientH / 2};
  ClientToScreen(clock, &centre);
  const std::string err = Click(centre);
  Check("xdotool clicks the face", err.empty(), err);
  Check("the click activates the clock",
        WaitFor([&] { return GetForegroundWindow() == clock; }, 5000),
        "foreground " + WindowList({GetForegroundWindow()}));
  const std::string key = Xdotool("key alt+F4");
  Check("xdotool presses Alt+F4", key.empty(), key);
  Pumped([&] { return !clock_proc.Running(); });
  const auto code = clock_proc.WaitExit();
  Check("Alt+F4 ends the clock with exit code 0", code == 0u, ExitText(code));
  Check("Alt+F4 removes the tray icon", code && !TrayIconPresent(clock), "the icon is still there");
  Check("the other program is still there", IsWindow(other) != 0, "it was closed");
  DestroyWindow(other);
  return 0;
}

// The screen shrinks from under a clock and an open box at its bottom right: each moves
// the least distance that puts it wholly inside the work area again. Wine changes the
// screen's size only in a virtual desktop of its own (explorer /desktop=...).
int ScreenShrink(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the screen-shrink test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  WaitFor([&] { return TrayIconPresent(clock); });
  const RECT full = PrimaryWorkArea();
  const RECT start = RectOf(clock);
  const LONG w = start.right - start.left;
  const LONG h = start.bottom - start.top;
  // As a user leaves it: near the right edge, low on the screen.
  const POINT at{full.right - w - 10, full.bottom - h - 40};
  SetWindowPos(clock, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WaitFor([&] { return RectOf(clock).left == at.x; }, 5000);
  HWND menu = OpenTrayMenu(pid, clock);
  HWND box = nullptr;
  if (menu)
    ChooseMenuItemUntil(pid, menu, kAboutItem,
                        [&] { return (box = CompleteBox(pid, L"Velmora")) != nullptr; });
  if (!Check("About opens", box != nullptr, "no box")) return 1;
  const RECT b0 = RectOf(box);
  const LONG bw = b0.right - b0.left;
  const LONG bh = b0.bottom - b0.top;
  const POINT box_at{full.right - bw - 20, 300};
  SetWindowPos(box, nullptr, box_at.x, box_at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WaitFor([&] { return RectOf(box).left == box_at.x; }, 5000);

  DEVMODEW small{};
  small.dmSize = sizeof small;
  small.dmPelsWidth = 1024;
  small.dmPelsHeight = 768;
  small.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  const LONG changed = ChangeDisplaySettingsExW(nullptr, &small, nullptr, 0, nullptr);
  const bool shrunk = changed == DISP_CHANGE_SUCCESSFUL && GetSystemMetrics(SM_CXSCREEN) == 1024;
  if (Check("the screen shrinks to 1024 x 768", shrunk,
            Fmt("ChangeDisplaySettingsEx gave %ld, screen %d x %d", changed,
                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)))) {
    const RECT area = PrimaryWorkArea();
    const RECT want{std::min(at.x, area.right - w), std::min(at.y, area.bottom - h), 0, 0};
    const RECT want_clock{want.left, want.top, want.left + w, want.top + h};
    Check("the clock moves the least distance into the work area",
          WaitFor([&] { return Same(RectOf(clock), want_clock); }, 5000),
          "clock at " + RectText(RectOf(clock)) + ", expected " + RectText(want_clock) +
              " in the work area " + RectText(area));
    const RECT want_box{area.right - bw, box_at.y, area.right, box_at.y + bh};
    Check("the open box moves the least distance into the work area",
          WaitFor([&] { return Same(RectOf(box), want_box); }, 5000),
          "box at " + RectText(RectOf(box)) + ", expected " + RectText(want_box));
  }
  DismissBox(pid, box);
  // Back to the size the desktop was started with. Trap: this Wine's virtual desktop
  // settles its work area late after a change (a panel's height comes and goes), so
  // only "still wholly inside" is asked here, not "not moved".
  ChangeDisplaySettingsExW(nullptr, nullptr, nullptr, 0, nullptr);
  WaitFor([&] { return GetSystemMetrics(SM_CXSCREEN) != 1024; }, 5000);
  DWORD_PTR r = 0;
  SendMessageTimeoutW(clock, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &r);
  RECT inside{};
  const RECT now = RectOf(clock);
  const RECT area = PrimaryWorkArea();
  Check("on the larger screen the clock is still wholly inside the work area",
        IntersectRect(&inside, &now, &area) && Same(inside, now),
        "clock at " + RectText(now) + ", work area " + RectText(area));
  CloseExpectingZero(clock_proc, clock, "close ends with exit code 0");
  return 0;
}

// Under a window manager: About closed with a real Enter, then one real click on the
// icon must open the menu, round after round.
int MenuAfterBox(const std::wstring& exe, const std::wstring& dir, int rounds) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the menu-after-box test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  WaitFor([&] { return TrayIconPresent(clock); });
  const std::optional<POINT> icon = TrayIconPoint();
  if (!Check("the Wine System Tray shows", icon.has_value(), "no tray window")) return 1;
  DWORD last_press = GetTickCount();
  for (int round = 1; round <= rounds; ++round) {
    g_prefix = Fmt("menu after a box, round %d: ", round);
    // Up to four clicks, to tell how many it took.
    HWND menu = nullptr;
    int clicks = 0;
    while (menu == nullptr && clicks < 4) {
      ++clicks;
      WaitOutDoubleClick(last_press);
      Click(*icon);
      last_press = GetTickCount();
      WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; }, 3000);
    }
    if (!Check("one real click opens the menu", menu != nullptr && clicks == 1,
               menu ? Fmt("it took %d clicks", clicks) : std::string("no menu after 4 clicks"))) {
      if (menu == nullptr) break;
    }
    // About, found in the menu by its caption and chosen with a real click as a
    // user's: a posted key gives the clock no user input, and then the window manager
    // keeps the keyboard from the box the command opens.
    const std::optional<RECT> about = MenuItemRect(pid, menu, kAboutItem);
    if (!about) break;
    Click(POINT{(about->left + about->right) / 2, (about->top + about->bottom) / 2});
    HWND box = WaitBox(pid, L"Velmora", 5000);
    if (!box && FindMenuWindow(pid) != nullptr) {
      Retried("the real click on About opened no box within 5 s: chosen with keys");
      ChooseMenuItem(pid, FindMenuWindow(pid), kAboutItem);
      box = WaitBox(pid, L"Velmora");
    }
    if (!Check("About opens", box != nullptr, "no box")) break;
    const bool front = WaitFor([&] { return GetForegroundWindow() == box; }, 5000);
    Xdotool("key Return");
    if (!Check("a real Enter closes the box", WaitGone(box),
               front ? "the box stays, though it is the foreground window"
                     : "the box stays; foreground " + WindowList({GetForegroundWindow()}))) {
      DismissBox(pid, box);
    }
  }
  g_prefix = "menu after a box: ";
  CloseExpectingZero(clock_proc, clock, "close ends with exit code 0");
  return 0;
}

namespace {

bool Topmost(HWND w) {
  return (GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

// Whether `upper` comes before `lower` in the z-order.
bool StackedAbove(HWND upper, HWND lower) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == upper) return true;
    if (w == lower) return false;
  }
  return false;
}

std::string BandText(HWND clock, HWND other) {
  return Fmt("clock topmost %d, clock above the other %d, foreground %s", Topmost(clock) ? 1 : 0,
             StackedAbove(clock, other) ? 1 : 0, WindowList({GetForegroundWindow()}).c_str());
}

}  // namespace

// A borderless window over the clock's whole monitor, as a video or a game makes: while
// it is in front the clock leaves the topmost band and is beneath it; once another
// window is in front, or it ends, the clock is topmost and above it again.
int FullScreen(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the full-screen test");
  if (!s) return 1;
  HWND clock = s->clock;
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(clock, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT m = monitor.rcMonitor;
  HWND full =
      CreateWindowExW(0, L"STATIC", L"full screen", WS_POPUP | WS_VISIBLE, m.left, m.top,
                      m.right - m.left, m.bottom - m.top, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW, 20, 20, 300,
                               200, nullptr, nullptr, nullptr, nullptr);
  auto bring = [&](HWND w) {
    SetForegroundWindow(w);
    return Pumped([&] { return GetForegroundWindow() == w; }, 5000);
  };
  auto aside = [&] { return !Topmost(clock) && StackedAbove(full, clock); };
  auto back = [&] { return Topmost(clock) && StackedAbove(clock, full); };
  bool ok = false;  // each wait ends before its failure's text is read
  ok = bring(full);
  Check("the full-screen window comes to the front", ok,
        "foreground " + WindowList({GetForegroundWindow()}));
  ok = Pumped(aside, 5000);
  Check("in front, it is above the clock, which is no longer topmost", ok, BandText(clock, full));
  ShowWindow(other, SW_SHOWNORMAL);
  ok = bring(other);
  Check("another window comes to the front", ok,
        "foreground " + WindowList({GetForegroundWindow()}));
  ok = Pumped(back, 5000);
  Check("then the clock is topmost again, above the full-screen window", ok, BandText(clock, full));
  Check("and above the window in front", StackedAbove(clock, other), BandText(clock, other));
  bring(full);
  ok = Pumped(aside, 5000);
  Check("the full-screen window in front again is above the clock", ok, BandText(clock, full));
  // Only the whole monitor counts: one pixel short is a window like any other.
  SetWindowPos(full, nullptr, 0, 0, m.right - m.left - 1, m.bottom - m.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ok = Pumped(back, 5000);
  Check("one pixel narrower than the monitor, it leaves the clock topmost", ok,
        BandText(clock, full));
  SetWindowPos(full, nullptr, 0, 0, m.right - m.left, m.bottom - m.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ok = Pumped(aside, 5000);
  Check("made full-screen in place, it is above the clock at the next tick", ok,
        BandText(clock, full));
  DestroyWindow(full);
  ok = Pumped([&] { return Topmost(clock); }, 5000);
  Check("the full-screen window ends: the clock is topmost again", ok, BandText(clock, other));
  DestroyWindow(other);
  CloseExpectingZero(clock_proc, clock, "close ends with exit code 0");
  return 0;
}

}  // namespace velmora_driver
