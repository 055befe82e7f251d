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

}  // namespace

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
  if (menu) ChooseMenuItemUntil(pid, menu, 4, [&] { return !clock_proc.Running(); });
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
    ChooseMenuItemUntil(pid, menu, 2,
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
  PostMessageW(clock, WM_CLOSE, 0, 0);
  const auto code = clock_proc.WaitExit();
  Check("close ends with exit code 0", code == 0u, ExitText(code));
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
    // About, the third of five items of equal height, chosen with a real click as a
    // user's: a posted key gives the clock no user input, and then the window manager
    // keeps the keyboard from the box the command opens.
    RECT m{};
    GetWindowRect(menu, &m);
    Click(POINT{(m.left + m.right) / 2, m.top + (m.bottom - m.top) * 5 / 10});
    HWND box = WaitBox(pid, L"Velmora", 5000);
    if (!box && FindMenuWindow(pid) != nullptr) {
      ChooseMenuItem(pid, FindMenuWindow(pid), 2);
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
  PostMessageW(clock, WM_CLOSE, 0, 0);
  const auto code = clock_proc.WaitExit();
  Check("close ends with exit code 0", code == 0u, ExitText(code));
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
  PostMessageW(clock, WM_CLOSE, 0, 0);
  const auto code = clock_proc.WaitExit();
  Check("close ends with exit code 0", code == 0u, ExitText(code));
  return 0;
}

}  // namespace velmora_driver
