// velmora_driver: drives the real velmora.exe under Wine (or Windows) the way a user
// would, and checks what is on the screen. Each check prints one line, "PASS name" or
// "FAIL name: why"; the exit code is the number of failures (capped at 100).
//
// Usage (paths may be Windows paths or, under Wine, Unix paths):
//   velmora_driver session   <velmora.exe> <dir with aquarius.bmp> <capture.ppm> <times.txt>
//   velmora_driver close     <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver minimised <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver taskbar   <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver timezone  <velmora.exe> <dir with aquarius.bmp> <capture.ppm> <times.txt>
//   velmora_driver missing   <velmora.exe> <dir without aquarius.bmp>
//   velmora_driver timer     <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver exitbox   <velmora.exe> <dir without aquarius.bmp>
//   velmora_driver notbitmap <velmora.exe> <dir whose aquarius.bmp is a text file>
//   velmora_driver dialogs   <velmora.exe> <dir with aquarius.bmp> <picture.bmp> <icon.ico>
//                            <folder for the captures>
//   velmora_driver preview   <velmora.exe> <dir with aquarius.bmp and a-small.bmp>
//   velmora_driver smallscreen <velmora.exe> <dir with aquarius.bmp> <picture.bmp>
//   velmora_driver modaltray <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver dblclick  <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver altf4     <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver quickclick <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver traykeys  <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver iconify   <velmora.exe> <dir with aquarius.bmp>  (under a window
//                            manager)
//   velmora_driver screenshrink <velmora.exe> <dir with aquarius.bmp>  (in a Wine virtual
//                            desktop)
//   velmora_driver fullscreen <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver away      <velmora.exe> <dir with aquarius.bmp> <capture.ppm> <times.txt>
//   velmora_driver menuafterbox <velmora.exe> <dir with aquarius.bmp> <rounds>  (under a
//                            window manager)
//
// This file holds the scenarios, each a list of user actions and checks; the helpers
// they use (screen capture, boxes, menus, the clock process, waiting and counting)
// live beside it. Every wait polls a condition with a deadline; nothing sleeps a fixed time to let
// the clock "settle". The one negative check (a right click opens nothing) is made observable by
// queueing a message behind it whose effect can be seen.
#include "tests/wine/driver_windows.h"
// commctrl.h needs windows.h first
#include <commctrl.h>
#include <wtsapi32.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"
#include "tests/wine/boxes.h"
#include "tests/wine/clock_process.h"
#include "tests/wine/desktop_scenarios.h"
#include "tests/wine/dialog_controls.h"
#include "tests/wine/driver_basics.h"
#include "tests/wine/menus.h"
#include "tests/wine/observer.h"
#include "tests/wine/process_windows.h"
#include "tests/wine/real_input.h"
#include "tests/wine/screen.h"

namespace {

using namespace velmora_driver;
using velmora::win32::TOwnedGdi;
using velmora::win32::TOwnedIcon;

void CheckWindowShape(DWORD pid, HWND clock) {
  const auto seen = SeenWindows(pid);
  Check("one visible clock window", seen.size() == 1 && seen[0] == clock,
        "windows seen: " + WindowList(seen));

  RECT client{}, win{};
  GetClientRect(clock, &client);
  GetWindowRect(clock, &win);
  Check("client area is 123 x 117", client.right == kClientW && client.bottom == kClientH,
        Fmt("client %ld x %ld", client.right, client.bottom));

  const long w = win.right - win.left;
  const long h = win.bottom - win.top;
  Check("window is 129 x 139 with the default frame and small caption", w == 129 && h == 139,
        Fmt("window %ld x %ld", w, h));

  const int dw = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  const int dh = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  const long ex = std::max(0L, (dw - w) / 2);
  const long ey = std::max(0L, (dh - h) / 2);
  Check("window centred on the desktop", win.left == ex && win.top == ey,
        Fmt("at (%ld,%ld), expected (%ld,%ld) on %d x %d", win.left, win.top, ex, ey, dw, dh));

  const LONG style = GetWindowLongW(clock, GWL_STYLE);
  const LONG exstyle = GetWindowLongW(clock, GWL_EXSTYLE);
  Check("topmost", (exstyle & WS_EX_TOPMOST) != 0, Fmt("exstyle %08lX", exstyle));
  // The minimise box draws nothing on a tool window; it lets the system's minimise
  // (and under Wine a window manager's iconify) reach the clock.
  Check("tool window with caption, system menu, minimise box and fixed frame",
        (exstyle & WS_EX_TOOLWINDOW) && (style & WS_CAPTION) == WS_CAPTION &&
            (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX) && !(style & WS_THICKFRAME) &&
            !(style & WS_MAXIMIZEBOX),
        Fmt("style %08lX exstyle %08lX", style, exstyle));

  HWND owner = GetWindow(clock, GW_OWNER);
  const LONG owner_ex = owner ? GetWindowLongW(owner, GWL_EXSTYLE) : 0;
  Check("owned by a hidden tool window (no taskbar button)",
        owner && WindowPid(owner) == pid && !IsWindowVisible(owner) && owner_ex == WS_EX_TOOLWINDOW,
        owner ? Fmt("owner visible=%d exstyle %08lX", IsWindowVisible(owner) ? 1 : 0, owner_ex)
              : std::string("no owner"));

  // The edge pixels are the platform's rendering of the ellipse, so the window's region
  // is compared with the platform's own ellipse over the expected box.
  const TOwnedGdi<HRGN> rgn(CreateRectRgn(0, 0, 0, 0));
  const int kind = GetWindowRgn(clock, rgn.Get());
  const TOwnedGdi<HRGN> want(CreateEllipticRgn(4, 17, 124, 137));
  RECT box{}, want_box{};
  GetRgnBox(rgn.Get(), &box);
  GetRgnBox(want.Get(), &want_box);
  // EqualRgn compares rectangle lists, which the system may merge differently; the
  // symmetric difference is empty exactly when the two cover the same pixels.
  const TOwnedGdi<HRGN> diff(CreateRectRgn(0, 0, 0, 0));
  const bool same =
      kind != ERROR && CombineRgn(diff.Get(), rgn.Get(), want.Get(), RGN_XOR) == NULLREGION;
  Check("window region is the circle over the box (4,17)-(124,137)", same,
        kind == ERROR ? std::string("no window region")
                      : "region box " + RectText(box) + ", the ellipse's " + RectText(want_box));
}

// Face pixels change by themselves within a few seconds: the second hand moves.
bool HandsMove(HWND clock) {
  const auto first = CaptureClient(clock);
  if (!first) return false;
  return WaitFor(
      [&] {
        const auto now = CaptureClient(clock);
        return now && !SameImage(*first, *now);
      },
      5000);
}

// Saves what the screen shows of the face together with the seconds during which it
// can have been painted, for the face comparison that follows on the Linux side.
void CaptureFace(HWND clock, const std::wstring& capture_path, const std::wstring& times_path) {
  // Right after a change the screen holds a face the clock has just painted in full,
  // not one still on its way to the display.
  HandsMove(clock);
  SYSTEMTIME before{};
  GetLocalTime(&before);
  const auto img = CaptureClient(clock);
  SYSTEMTIME after{};
  GetLocalTime(&after);
  bool ok = img && SavePpm(*img, capture_path);
  FILE* f = _wfopen(times_path.c_str(), L"wb");
  if (f) {
    // The face on screen was painted at the tick before the capture at the earliest.
    FILETIME ft{};
    SystemTimeToFileTime(&before, &ft);
    ULARGE_INTEGER t{};
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    t.QuadPart -= 20000000ull;  // two seconds back
    for (int i = 0; i < 6; ++i) {
      FILETIME cft{t.LowPart, t.HighPart};
      SYSTEMTIME st{};
      FileTimeToSystemTime(&cft, &st);
      std::fprintf(f, "%02u:%02u:%02u\n", st.wHour, st.wMinute, st.wSecond);
      if (st.wHour == after.wHour && st.wMinute == after.wMinute && st.wSecond == after.wSecond) {
        break;
      }
      t.QuadPart += 10000000ull;
    }
    ok = std::fclose(f) == 0 && ok;
  } else {
    ok = false;
  }
  Check("face captured from the screen", ok,
        img ? std::string("cannot save the capture or its seconds")
            : "cannot capture: " + CaptureError());
}

int Session(const std::wstring& exe, const std::wstring& dir, const std::wstring& capture_path,
            const std::wstring& times_path) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts and shows its window");
  if (!s) return 1;
  Check("clock starts and shows its window", true);
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;

  RoundTrip(clock);
  const HWND early_box = FindBox(pid);
  Check("no error box at start-up", early_box == nullptr,
        early_box ? "box: " + Escaped(ReadBox(early_box).text) : std::string());
  CheckWindowShape(pid, clock);
  // Dragged by its face: the face answers the hit test as a caption bar would; outside
  // the circle the point belongs to whatever lies beneath.
  {
    POINT centre{kClientW / 2, kClientH / 2};
    ClientToScreen(clock, &centre);
    DWORD_PTR hit = 0;
    SendMessageTimeoutW(clock, WM_NCHITTEST, 0, MAKELPARAM(centre.x, centre.y), SMTO_ABORTIFHUNG,
                        5000, &hit);
    Check("the face answers the hit test with HTCAPTION", hit == HTCAPTION,
          Fmt("answer %llu", static_cast<unsigned long long>(hit)));
    RECT w{};
    GetWindowRect(clock, &w);
    POINT column0{0, kClientH / 2};
    ClientToScreen(clock, &column0);
    const POINT outside[] = {{w.left + 1, w.top + 1}, column0, {w.right - 2, w.bottom - 2}};
    std::string caught;
    for (const POINT& p : outside) {
      if (GetAncestor(WindowFromPoint(p), GA_ROOT) == clock) caught += Fmt(" (%ld,%ld)", p.x, p.y);
    }
    const bool takes_centre = GetAncestor(WindowFromPoint(centre), GA_ROOT) == clock;
    Check("points outside the circle go to the window beneath, the face to the clock",
          caught.empty() && takes_centre,
          takes_centre ? "the clock takes" + caught : std::string("the face is not the clock's"));
  }
  Check("tray icon added", WaitFor([&] { return TrayIconPresent(clock); }),
        "the shell knows no icon 100 of the clock window");
  CaptureFace(clock, capture_path, times_path);

  // A second copy ends at once, with exit code 0, and never shows a window.
  {
    ClockProcess second;
    if (!second.Start(exe, dir)) {
      Check("second start exits 0 and shows nothing", false, "cannot start the second copy");
    } else {
      bool showed = false;
      const bool ended = WaitFor([&] {
        showed = showed || !TopLevelWindows(second.Pid(), true).empty();
        return !second.Running();
      });
      const auto code = second.WaitExit(0);
      Check("second start exits 0 and shows nothing", ended && code == 0u && !showed,
            !ended   ? std::string("still running after 20 s")
            : showed ? std::string("it showed a window")
                     : Fmt("exit code %lu", code.value_or(0)));
      Check("first copy untouched by the second start",
            clock_proc.Running() && IsWindowVisible(clock) && SeenWindows(pid).size() == 1);
    }
  }

  // Left press on the icon: the menu with its captions; Escape closes it.
  RECT before{};
  GetWindowRect(clock, &before);
  HWND menu = OpenTrayMenu(pid, clock);
  if (Check("left press on the tray icon opens the menu", menu != nullptr, "no menu window")) {
    const MenuView mv = ReadMenu(clock_proc.Handle(), pid, menu);
    std::string got;
    for (const auto& t : mv.items) {
      got += ' ';
      got += Escaped(t);
    }
    Check("menu has its captions in order", mv.error.empty() && mv.items == kMenuCaptions,
          mv.error.empty() ? "items:" + got : mv.error);
    Check("Escape closes the menu", CloseMenuWithEscape(pid, menu));
  }

  // Minimise hides the clock and its application window into the tray.
  PostMessageW(clock, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  const bool hidden = WaitFor([&] { return TopLevelWindows(pid, true).empty(); });
  Check("minimise hides the clock and its application window", hidden,
        "still visible after 20 s: " + WindowList(TopLevelWindows(pid, true)));
  Check("the tray icon stays while the clock is hidden", TrayIconPresent(clock),
        "the shell knows no icon 100 of the clock window");

  // A right press does nothing. The double click queued behind it shows the clock, so
  // once the clock is back the right press has been handled; had it opened a menu, that
  // menu's loop would still be running and its window on screen.
  PostTray(clock, WM_RBUTTONDOWN);
  PostTray(clock, WM_LBUTTONDBLCLK);
  const bool back = WaitFor([&] { return IsWindowVisible(clock) != FALSE; });
  RECT after{};
  GetWindowRect(clock, &after);
  Check("double click on the tray icon shows the clock at the same place",
        back && EqualRect(&before, &after) != FALSE,
        back ? "moved from " + RectText(before) + " to " + RectText(after)
             : std::string("not shown within 20 s"));
  Check("right press on the tray icon opens nothing", back && FindMenuWindow(pid) == nullptr,
        back ? std::string("a menu opened") : std::string("could not synchronise"));
  {
    const TOwnedGdi<HRGN> r(CreateRectRgn(0, 0, 0, 0));
    const bool shaped = GetWindowRgn(clock, r.Get()) != ERROR;
    const bool topmost = (GetWindowLongW(clock, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
    const auto seen = SeenWindows(pid);
    Check("shown again: still topmost and shaped, the only window seen",
          shaped && topmost && seen.size() == 1 && seen[0] == clock,
          Fmt("shaped %d topmost %d, windows seen: %s", shaped ? 1 : 0, topmost ? 1 : 0,
              WindowList(seen).c_str()));
  }

  // Exit from the menu ends the process with code 0 and takes the icon away.
  menu = OpenTrayMenu(pid, clock);
  if (!Check("menu opens again", menu != nullptr, "no menu window")) return 1;
  ChooseMenuItemUntil(pid, menu, kExitItem, [&] { return !clock_proc.Running(); });
  const auto code = clock_proc.WaitExit();
  Check("Exit ends the clock with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  Check("Exit removes the tray icon", !TrayIconPresent(clock), "the icon is still there");

  // With the first copy gone the mutex is free: a new start runs normally.
  ClockProcess again;
  auto s2 = StartAndFind(again, exe, dir, "restart after Exit shows the clock");
  if (s2) {
    Check("restart after Exit shows the clock", true);
    PostMessageW(s2->clock, WM_CLOSE, 0, 0);
    again.WaitExit();
  }
  return 0;
}

int Close(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the close test");
  if (!s) return 1;
  HWND clock = s->clock;
  WaitFor([&] { return TrayIconPresent(clock); });
  const bool ended =
      CloseExpectingZero(clock_proc, clock, "WM_CLOSE ends the clock with exit code 0");
  Check("WM_CLOSE removes the tray icon", ended && !TrayIconPresent(clock),
        "the icon is still there");
  return 0;
}

// Started in the minimised show state the clock goes straight to the tray. The tray
// menu serves as the sign that the message loop runs: a posted message is taken only
// there, after the start has shown or hidden the window.
int Minimised(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  if (!clock_proc.Start(exe, dir, SW_SHOWMINNOACTIVE)) {
    Check("starts minimised", false, Fmt("cannot start (error %lu)", clock_proc.StartError()));
    return 1;
  }
  const DWORD pid = clock_proc.Pid();
  HWND clock = nullptr;
  bool ever_seen = false;
  std::string seen_what;
  auto watch = [&] {
    if (!clock) clock = FindClockWindow(pid);
    for (HWND w : SeenWindows(pid)) {
      if (ever_seen || ClassOf(w) == L"#32768") continue;
      ever_seen = true;
      seen_what = WindowList({w});
    }
  };
  const bool ready = WaitFor([&] {
    watch();
    return clock && TrayIconPresent(clock);
  });
  if (!Check("started minimised: window and tray icon created", ready,
             clock ? "no tray icon" : "no clock window")) {
    return 1;
  }
  PostTray(clock, WM_LBUTTONDOWN);
  HWND menu = nullptr;
  WaitFor([&] {
    watch();
    return (menu = FindMenuWindow(pid)) != nullptr;
  });
  if (!Check("started minimised: the tray menu opens", menu != nullptr, "no menu")) return 1;
  Check("started minimised: the clock goes to the tray without showing",
        !ever_seen && !IsWindowVisible(clock), "a window of the clock was seen: " + seen_what);
  ChooseMenuItem(pid, menu, kShowItem);
  const bool shown = WaitFor([&] { return IsWindowVisible(clock) != FALSE; });
  RECT r{};
  GetWindowRect(clock, &r);
  Check("started minimised: Show brings the clock up in its normal state",
        shown && !IsIconic(clock) && r.right - r.left == 129 && r.bottom - r.top == 139,
        shown ? "window " + RectText(r) + (IsIconic(clock) ? " minimised" : "")
              : std::string("not shown within 20 s"));
  CloseExpectingZero(clock_proc, clock, "started minimised: close ends with exit code 0");
  return 0;
}

// The desktop shell's "TaskbarCreated" also comes when it keeps every icon (a display
// scale change, a remote session). The clock must then still hide on minimise; after
// the icon really was removed, the same message brings it back.
int Taskbar(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the taskbar test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  if (!Check("tray icon added", WaitFor([&] { return TrayIconPresent(clock); }),
             "the shell knows no icon 100 of the clock window")) {
    return 1;
  }
  const UINT taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
  auto announce_taskbar = [&] {
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(clock, taskbar_created, 0, 0, SMTO_ABORTIFHUNG, 5000, &ignored);
  };
  auto minimise_hides = [&] {
    PostMessageW(clock, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return WaitFor([&] { return TopLevelWindows(pid, true).empty(); });
  };
  auto show_again = [&] {
    PostTray(clock, WM_LBUTTONDBLCLK);
    return WaitFor([&] { return IsWindowVisible(clock) != FALSE; });
  };

  announce_taskbar();
  Check("icon still there after TaskbarCreated that removed none", TrayIconPresent(clock),
        "the shell knows no icon 100 of the clock window");
  Check("after TaskbarCreated that removed no icon, minimise still hides the clock",
        minimise_hides(), "still visible: " + WindowList(TopLevelWindows(pid, true)));
  Check("double click brings the clock back", show_again(), "not shown within 20 s");

  // The shell lost the icon: as after a restart of the desktop shell.
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = clock;
  nid.uID = static_cast<UINT>(kTrayIconId);
  Shell_NotifyIconW(NIM_DELETE, &nid);
  Check("the driver removed the icon", !TrayIconPresent(clock), "the icon is still there");
  announce_taskbar();
  Check("TaskbarCreated after the icon was removed adds it again",
        WaitFor([&] { return TrayIconPresent(clock); }), "no icon within 20 s");
  Check("minimise hides the clock once the icon is back", minimise_hides(),
        "still visible: " + WindowList(TopLevelWindows(pid, true)));

  const bool ended =
      CloseExpectingZero(clock_proc, clock, "close after the taskbar test ends with exit code 0");
  Check("close removes the icon added again", ended && !TrayIconPresent(clock),
        "the icon is still there");
  return 0;
}

// Started with a `TZ` far from the system's zone (as MSYS2 shells set one), the clock
// still shows the system's local time; the capture is compared as in the session.
int Timezone(const std::wstring& exe, const std::wstring& dir, const std::wstring& capture_path,
             const std::wstring& times_path) {
  ClockProcess clock_proc;
  if (!clock_proc.Start(exe, dir, SW_SHOWNORMAL, {L"TZ=VLM-09:30"})) {
    Check("clock starts with TZ set", false,
          Fmt("cannot start (error %lu)", clock_proc.StartError()));
    return 1;
  }
  HWND clock = nullptr;
  const bool shown = WaitFor([&] {
    clock = FindClockWindow(clock_proc.Pid());
    return clock && IsWindowVisible(clock);
  });
  if (!Check("clock starts with TZ set", shown, "no visible clock window")) return 1;
  CaptureFace(clock, capture_path, times_path);
  CloseExpectingZero(clock_proc, clock, "close ends the clock with exit code 0");
  return 0;
}

// The system's notice of the session as the clock's window gets it.
void TellSession(HWND clock, WPARAM change) {
  DWORD_PTR result = 0;
  SendMessageTimeoutW(clock, WM_WTSSESSION_CHANGE, change, 1, SMTO_ABORTIFHUNG, 5000, &result);
}

// Returns once the clock second has changed `count` times: the ticks that fell due.
void SecondsPass(int count) {
  SYSTEMTIME last{};
  GetLocalTime(&last);
  WaitFor(
      [&] {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        if (now.wSecond != last.wSecond) {
          last = now;
          --count;
        }
        return count <= 0;
      },
      10000);
}

// The session locked: no one sees the clock, and it paints nothing (its face stands
// still over two ticks). Unlocked, it paints again, and the face is the current time.
int Away(const std::wstring& exe, const std::wstring& dir, const std::wstring& capture_path,
         const std::wstring& times_path) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the locked session");
  if (!s) return 1;
  HWND clock = s->clock;
  Check("open, the hands move", HandsMove(clock), "the face stood still for 5 s");
  TellSession(clock, WTS_SESSION_LOCK);
  // From the tick after the notice on: one may have been on its way.
  SecondsPass(1);
  const auto locked = CaptureClient(clock);
  SecondsPass(2);
  const auto later = CaptureClient(clock);
  Check("locked, the face stands still over two ticks",
        locked && later && SameImage(*locked, *later), "the face changed");
  TellSession(clock, WTS_SESSION_UNLOCK);
  CaptureFace(clock, capture_path, times_path);
  CloseExpectingZero(clock_proc, clock, "close ends the clock with exit code 0");
  return 0;
}

// A start whose "aquarius.bmp" cannot be loaded: the error box, then a running clock.
int BadPicture(const std::wstring& exe, const std::wstring& dir, const std::wstring& want_text,
               const char* text_case) {
  ClockProcess clock_proc;
  if (!clock_proc.Start(exe, dir)) {
    Check(text_case, false, Fmt("cannot start the clock (error %lu)", clock_proc.StartError()));
    return 1;
  }
  const DWORD pid = clock_proc.Pid();
  HWND box = WaitBox(pid);
  if (!Check("error box shown at start-up", box != nullptr, "no dialog within 20 s")) return 1;
  const BoxView v = ReadBox(box);
  Check("error box captioned \"Velmora\" with an error icon and one OK button",
        v.caption == L"Velmora" && v.has_icon && v.buttons.size() == 1,
        Fmt("caption %s, icon %d, buttons %s", Escaped(v.caption).c_str(), v.has_icon ? 1 : 0,
            ButtonsText(v.buttons).c_str()));
  Check(text_case, v.text == want_text,
        "read " + Escaped(v.text) + ", expected " + Escaped(want_text));

  // The mutex is already held while the box is up: a second start ends silently.
  {
    ClockProcess second;
    second.Start(exe, dir);
    const auto code = second.WaitExit();
    Check("second start while the error box is open exits 0", code == 0u,
          code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  }

  Check("OK closes the error box", DismissBox(pid, box));
  HWND clock = nullptr;
  const bool shown = WaitFor([&] {
    clock = FindClockWindow(pid);
    return clock && IsWindowVisible(clock);
  });
  if (!Check("clock shown after the error box", shown, "no visible clock window")) return 1;
  RoundTrip(clock);
  const HWND other_box = FindBox(pid);
  Check("no further box", other_box == nullptr,
        other_box ? "another box: " + Escaped(ReadBox(other_box).text) : std::string());
  Check("hands move without a picture", HandsMove(clock), "the face did not change in 5 s");

  // Minimising still hides into the tray, and the icon brings the clock back.
  PostMessageW(clock, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  const bool hidden = WaitFor([&] { return !IsWindowVisible(clock); });
  PostTray(clock, WM_LBUTTONDBLCLK);
  const bool back = hidden && WaitFor([&] { return IsWindowVisible(clock) != FALSE; });
  Check("minimise hides the clock without a picture, double click brings it back", hidden && back,
        hidden ? "not shown again" : "still visible after minimise");

  CloseExpectingZero(clock_proc, clock, "clock without a picture closes with exit code 0");
  return 0;
}

// Ending the program while the start-up error box is still open: nothing more comes up
// on the screen, the clock window least of all, and the process ends with code 0.
int ExitDuringBox(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  if (!clock_proc.Start(exe, dir)) {
    Check("clock starts", false,
          Fmt("cannot start the clock (error %lu)", clock_proc.StartError()));
    return 1;
  }
  const DWORD pid = clock_proc.Pid();
  HWND box = WaitBox(pid);
  if (!Check("error box shown at start-up", box != nullptr, "no box within 20 s")) return 1;
  HWND clock = FindClockWindow(pid);
  if (!Check("clock window created, hidden, behind the box", clock && !IsWindowVisible(clock),
             clock ? "the clock is already visible" : "no clock window")) {
    return 1;
  }
  // The close request takes the same way as Exit from the menu.
  PostMessageW(clock, WM_CLOSE, 0, 0);
  bool seen = false;
  std::string what;
  const bool ended = WaitFor(
      [&] {
        for (HWND w : SeenWindows(pid)) {
          if (w == box || ClassOf(w) == L"#32770") continue;
          if (!seen) what = WindowList({w});
          seen = true;
        }
        return !clock_proc.Running();
      },
      kTimeoutMs);
  const auto code = clock_proc.WaitExit(0);
  Check("the program ends with exit code 0", ended && code == 0u,
        !ended ? std::string("still running after 20 s") : Fmt("exit code %lu", code.value_or(0)));
  Check("nothing but the box is seen before the end", !seen, "seen: " + what);
  return 0;
}

// The system refuses the clock's timer for a while: the clock says so once and keeps
// asking by itself, so the hands move again while its box is still open (nothing else
// reaches the clock then).
int TimerRefused(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the timer test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  HandsMove(clock);
  const std::string error = RefuseTimers(clock_proc.Handle(), pid, 3);
  if (!Check("the next three timer requests refused", error.empty(), error)) return 1;
  // A tick out of turn: the second on the face has not ended, so the clock asks for a
  // timer to the end of it.
  PostMessageW(clock, WM_TIMER, 1, 0);
  HWND box = WaitBox(pid, L"Velmora");
  if (!Check("a refused timer is reported in a box", box != nullptr, "no box within 20 s")) {
    return 1;
  }
  const BoxView v = ReadBox(box);
  Check("the box reads Not enough timers available.", v.text == L"Not enough timers available.",
        "read " + Escaped(v.text));
  // The box opens above the clock, over its face: moved aside, it lets the face be seen.
  SetWindowPos(box, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WaitFor([&] {
    RECT r{};
    GetWindowRect(box, &r);
    return r.left == 0 && r.top == 0;
  });
  // The face uncovered is painted once by itself: only a second change is a tick.
  Check("the hands move again while the box is open", HandsMove(clock) && HandsMove(clock),
        "the face did not change in 5 s");
  int boxes = 0;
  for (HWND w : TopLevelWindows(pid, true)) boxes += ClassOf(w) == L"#32770" ? 1 : 0;
  Check("the refusals are reported once", boxes == 1, Fmt("%d boxes open", boxes));
  DismissBox(pid, box);
  Check("the hands keep moving after the box", HandsMove(clock), "the face did not change in 5 s");
  Check("no further box", RoundTrip(clock) && WaitBox(pid, nullptr, 0) == nullptr);
  CloseExpectingZero(clock_proc, clock, "close ends the clock with exit code 0");
  return 0;
}

// Runs every command of the menu through its real dialog. Captures of the face after
// the colour and after the picture change go to <out>\colour.ppm and <out>\picture.ppm,
// each with its seconds in a .txt beside it.
int Dialogs(const std::wstring& exe, const std::wstring& dir, const std::wstring& picture,
            const std::wstring& icon, const std::wstring& out) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the dialog tests");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  constexpr std::uint32_t kHandRgb = 0x00C800;     // the colour picked: green 200
  constexpr std::uint32_t kPictureRgb = 0xFADC28;  // the fixture picture's one colour

  // Colour dialog, first opening: black, basic form with the custom colours button.
  HWND dlg = OpenDialogFromMenu(pid, clock, kHandColourItem);
  if (!Check("hand colour opens the colour dialog", dlg != nullptr,
             "no dialog: " + OpenDialogError()))
    return 1;
  Check("colour dialog first opens with black selected", ColorShown(dlg) == L"0,0,0",
        "shows " + Utf8(ColorShown(dlg)));
  HWND define = GetDlgItem(dlg, kColorDefineCustom);
  Check("colour dialog opens in its basic form, custom colours button available",
        define && IsWindowVisible(define) && IsWindowEnabled(define) &&
            !IsWindowVisible(GetDlgItem(dlg, kColorRed)));
  {
    const std::string under = BoxAboveClock(dlg, clock);
    Check("colour dialog shows above the clock", under.empty(), under);
  }
  UncoverClock(dlg);
  Check("clock keeps ticking while the colour dialog is open", HandsMove(clock),
        "the face did not change in 5 s");
  PressButton(dlg, IDCANCEL);
  Check("Cancel closes the colour dialog", WaitGone(dlg));

  // Cancel kept black; now choose green through the full form's edit fields.
  dlg = OpenDialogFromMenu(pid, clock, kHandColourItem);
  if (!Check("colour dialog opens again", dlg != nullptr, "no dialog: " + OpenDialogError()))
    return 1;
  Check("after Cancel the colour dialog still shows black", ColorShown(dlg) == L"0,0,0",
        "shows " + Utf8(ColorShown(dlg)));
  const int green_before = CountOnScreen(clock, kHandRgb);
  PressButton(dlg, kColorDefineCustom);
  WaitFor([&] { return IsWindowVisible(GetDlgItem(dlg, kColorGreen)) != FALSE; }, 5000);
  const bool typed = TypeInto(GetDlgItem(dlg, kColorRed), L"0") &&
                     TypeInto(GetDlgItem(dlg, kColorGreen), L"200") &&
                     TypeInto(GetDlgItem(dlg, kColorBlue), L"0");
  Check("colour typed into the colour dialog", typed, "shows " + Utf8(ColorShown(dlg)));
  PressButton(dlg, IDOK);
  Check("OK closes the colour dialog", WaitGone(dlg));
  const bool green =
      WaitFor([&] { return CountOnScreen(clock, kHandRgb) >= green_before + 100; }, 5000);
  Check("the hands take the chosen colour at the next tick", green,
        Fmt("%d pixels of the colour on the face", CountOnScreen(clock, kHandRgb)));
  CaptureFace(clock, out + L"\\colour.ppm", out + L"\\colour.txt");

  dlg = OpenDialogFromMenu(pid, clock, kHandColourItem);
  if (dlg) {
    Check("colour dialog opens with the last chosen colour", ColorShown(dlg) == L"0,200,0",
          "shows " + Utf8(ColorShown(dlg)));
    PressButton(dlg, IDCANCEL);
    WaitGone(dlg);
  }

  // Picture dialog: the filter list, then a valid bitmap typed by its full path.
  dlg = OpenDialogFromMenu(pid, clock, kPictureItem);
  if (!Check("background opens the picture dialog", dlg != nullptr,
             "no dialog: " + OpenDialogError()))
    return 1;
  {
    HWND types = GetDlgItem(dlg, kFileTypes);
    std::vector<std::wstring> entries;
    const LRESULT n = types ? SendMessageW(types, CB_GETCOUNT, 0, 0) : 0;
    for (LRESULT i = 0; i < n && i < 16; ++i) {
      wchar_t buf[256] = {};
      if (SendMessageW(types, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0) < 256) {
        SendMessageW(types, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
      }
      entries.emplace_back(buf);
    }
    const std::vector<std::wstring> want = {L"All (*.bmp;*.ico;*.emf;*.wmf)", L"Bitmaps (*.bmp)",
                                            L"Icons (*.ico)", L"Enhanced Metafiles (*.emf)",
                                            L"Metafiles (*.wmf)"};
    std::string got;
    for (const auto& e : entries) {
      got += ' ';
      got += Escaped(e);
    }
    Check("picture dialog lists the five file types, the first selected",
          entries == want && types && SendMessageW(types, CB_GETCURSEL, 0, 0) == 0,
          "entries:" + got);
    HWND readonly = GetDlgItem(dlg, kReadOnlyBox);
    Check("picture dialog hides the read-only box", !readonly || !IsWindowVisible(readonly));
  }

  {
    const std::string under = BoxAboveClock(dlg, clock);
    Check("picture dialog shows above the clock", under.empty(), under);
  }

  auto file_box = [&](HWND d) {
    HWND e = FindChild(d, kFileNameBox, L"Edit");
    return e ? e : FindChild(d, kFileNameEditOld, L"Edit");
  };
  auto choose_file = [&](HWND d, const std::wstring& path) {
    HWND e = file_box(d);
    if (!e || !TypeInto(e, path)) return false;
    PressButton(d, IDOK);
    return WaitGone(d);
  };
  Check("a bitmap's full path typed into the picture dialog is taken", choose_file(dlg, picture));
  const bool new_face = WaitFor([&] { return CountOnScreen(clock, kPictureRgb) >= 2000; });
  Check("the face shows the chosen picture", new_face,
        Fmt("%d pixels of the picture's colour", CountOnScreen(clock, kPictureRgb)));
  Check("no box after a valid picture", RoundTrip(clock) && WaitBox(pid, L"Velmora", 0) == nullptr);
  Check("hands keep turning over the new picture", HandsMove(clock),
        "the face did not change in 5 s");
  CaptureFace(clock, out + L"\\picture.ppm", out + L"\\picture.txt");

  // An icon: the dialog offers it, the reader refuses it; the face stays.
  dlg = OpenDialogFromMenu(pid, clock, kPictureItem);
  if (!Check("picture dialog opens again", dlg != nullptr, "no dialog: " + OpenDialogError()))
    return 1;
  {
    HWND e = file_box(dlg);
    const std::wstring last = e ? TextOf(e) : L"";
    const std::wstring name = picture.substr(picture.find_last_of(L'\\') + 1);
    Check("picture dialog remembers the last file",
          last.size() >= name.size() &&
              last.compare(last.size() - name.size(), name.size(), name) == 0,
          "file name box reads " + Escaped(last));
  }
  choose_file(dlg, icon);
  HWND box = WaitBox(pid, L"Velmora");
  if (Check("an icon file gives an error box", box != nullptr, "no box")) {
    const BoxView v = ReadBox(box);
    Check("icon: box reads Bitmap image is not valid.", v.text == L"Bitmap image is not valid.",
          "read " + Escaped(v.text));
    Check("icon: the box has the error icon and one OK button", v.has_icon && v.buttons.size() == 1,
          Fmt("icon %d, buttons %s", v.has_icon ? 1 : 0, ButtonsText(v.buttons).c_str()));
    DismissBox(pid, box);
  }
  Check("icon: the face keeps its picture",
        WaitFor([&] { return CountOnScreen(clock, kPictureRgb) >= 2000; }),
        Fmt("%d pixels of the picture's colour", CountOnScreen(clock, kPictureRgb)));

  // A name that does not exist: the dialog lets it through, the load names the full path.
  const std::wstring missing = dir + L"\\no such picture.bmp";
  dlg = OpenDialogFromMenu(pid, clock, kPictureItem);
  if (dlg && choose_file(dlg, missing)) {
    box = WaitBox(pid, L"Velmora");
    const std::wstring want =
        L"Cannot open file \"" + missing + L"\". " + SystemReason(ERROR_FILE_NOT_FOUND) + L".";
    const std::wstring got = box ? ReadBox(box).text : L"";
    Check("missing file: box reads Cannot open file with the full path", got == want,
          "read " + Escaped(got) + ", expected " + Escaped(want));
    if (box) DismissBox(pid, box);
  } else {
    Check("missing file: box reads Cannot open file with the full path", false,
          "could not type the name into the picture dialog");
  }
  Check("missing file: the face keeps its picture",
        WaitFor([&] { return CountOnScreen(clock, kPictureRgb) >= 2000; }),
        Fmt("%d pixels of the picture's colour", CountOnScreen(clock, kPictureRgb)));

  // About: caption, no icon, one OK button, centred on the screen, above the clock.
  HWND menu = OpenTrayMenu(pid, clock);
  if (menu)
    ChooseMenuItemUntil(pid, menu, kAboutItem,
                        [&] { return (box = CompleteBox(pid, L"Velmora")) != nullptr; });
  if (Check("About opens a box captioned \"Velmora\"", box != nullptr, "no box")) {
    const BoxView v = ReadBox(box);
    Check("About box: no icon, one OK button, names the program and an address",
          !v.has_icon && v.buttons.size() == 1 && v.text.find(L"Velmora") != std::wstring::npos &&
              v.text.find(L"write to ") != std::wstring::npos &&
              v.text.find(L'@') != std::wstring::npos,
          Fmt("icon %d, buttons %s, text %s", v.has_icon ? 1 : 0, ButtonsText(v.buttons).c_str(),
              Escaped(v.text).c_str()));
    RECT r{};
    GetWindowRect(box, &r);
    const long cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    const int sx = GetSystemMetrics(SM_CXSCREEN) / 2, sy = GetSystemMetrics(SM_CYSCREEN) / 2;
    Check("About box centred on the screen", std::labs(cx - sx) <= 1 && std::labs(cy - sy) <= 1,
          "box " + RectText(r));
    const std::string under = BoxAboveClock(box, clock);
    Check("About box shows above the clock", under.empty(), under);
    DismissBox(pid, box);
  }

  menu = OpenTrayMenu(pid, clock);
  if (menu) ChooseMenuItemUntil(pid, menu, kExitItem, [&] { return !clock_proc.Running(); });
  const auto code = clock_proc.WaitExit();
  Check("Exit after the dialogs ends with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  return 0;
}

HWND FileNameBox(HWND dlg) {
  HWND e = FindChild(dlg, kFileNameBox, L"Edit");
  return e ? e : FindChild(dlg, kFileNameEditOld, L"Edit");
}

HWND ChildOfClass(HWND dlg, const wchar_t* cls) {
  for (HWND c : Children(dlg)) {
    if (_wcsicmp(ClassOf(c).c_str(), cls) == 0) return c;
  }
  return nullptr;
}

// The preview panel's size line and its "Show larger" button.
constexpr int kPreviewSizeLine = 0x7A01;
constexpr int kPreviewLargeButton = 0x7A03;

// Moving through a folder in the picture dialog: a small bitmap previews; a
// 10000 x 10000 one shows its size alone, and neither the dialog nor the clock stalls.
int Preview(const std::wstring& exe, const std::wstring& dir) {
  const std::wstring large = dir + L"\\b-large.bmp";
  if (!Check("a 10000 x 10000 bitmap written sparse", WriteSparseBitmap(large, 10000, 10000))) {
    return 1;
  }
  // The file dialog opens in the folder it last chose for this program, which an
  // earlier scenario in the same prefix may have set; without it, the current folder.
  RegDeleteTreeW(HKEY_CURRENT_USER,
                 L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\ComDlg32");
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the preview test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  HWND dlg = OpenDialogFromMenu(pid, clock, kPictureItem);
  if (!Check("background opens the picture dialog", dlg != nullptr,
             "no dialog: " + OpenDialogError()))
    return 1;

  // The dialog starts in the clock's folder: aquarius.bmp, a-small.bmp, b-large.bmp.
  HWND list = ChildOfClass(dlg, L"SysListView32");
  DWORD_PTR items = 0;
  const bool listed =
      list && WaitFor([&] {
        SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &items);
        return items == 3;
      });
  if (!Check("the folder of pictures shows in the dialog", listed,
             list ? Fmt("%llu files listed", static_cast<unsigned long long>(items))
                  : std::string("no file list"))) {
    return 1;
  }
  HWND size_line = FindChild(dlg, kPreviewSizeLine, L"Static");
  HWND larger = FindChild(dlg, kPreviewLargeButton, L"Button");
  if (!Check("the preview panel is there", size_line && larger, "no size line or button")) return 1;

  // Home selects the first file, the small picture; End the large one.
  PostKey(list, VK_HOME);
  const bool small_shown = WaitFor([&] {
    const std::wstring t = TextOf(size_line);
    return !t.empty() && t != L"(none)" && IsWindowEnabled(larger);
  });
  Check("a small bitmap previews, \"Show larger\" enabled", small_shown,
        "size line reads " + Escaped(TextOf(size_line)));
  PostKey(list, VK_END);
  const bool large_sized = WaitFor([&] { return TextOf(size_line) == L"10000 x 10000"; });
  Check("the large bitmap's size line reads 10000 x 10000", large_sized,
        "size line reads " + Escaped(TextOf(size_line)));
  Check("the large bitmap is not decoded: \"Show larger\" disabled",
        large_sized && !IsWindowEnabled(larger), "the button is enabled");
  UncoverClock(dlg);
  Check("the clock keeps ticking while the dialog moves through large pictures", HandsMove(clock),
        "the face did not change in 5 s");
  DWORD_PTR answer = 0;
  Check("the dialog answers at once after the large bitmap",
        SendMessageTimeoutW(dlg, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &answer) != 0,
        "no answer within 5 s");
  PressButton(dlg, IDCANCEL);
  Check("Cancel closes the picture dialog", WaitGone(dlg));

  HWND menu = OpenTrayMenu(pid, clock);
  if (menu) ChooseMenuItemUntil(pid, menu, kExitItem, [&] { return !clock_proc.Running(); });
  const auto code = clock_proc.WaitExit();
  Check("Exit after the preview ends with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  return 0;
}

// On a small screen every dialog and box opens wholly on it, centred; the picture
// dialog takes typed names at once.
int SmallScreen(const std::wstring& exe, const std::wstring& dir, const std::wstring& picture) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts on the small screen");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  constexpr std::uint32_t kPictureRgb = 0xFADC28;  // the fixture picture's one colour
  Check("the screen is 1280 x 800",
        GetSystemMetrics(SM_CXSCREEN) == 1280 && GetSystemMetrics(SM_CYSCREEN) == 800,
        Fmt("%d x %d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)));

  HWND dlg = OpenDialogFromMenu(pid, clock, kHandColourItem);
  if (Check("hand colour opens the colour dialog", dlg != nullptr,
            "no dialog: " + OpenDialogError())) {
    const std::string placed = CentredOnScreen(dlg);
    Check("colour dialog centred on the screen, wholly on it", placed.empty(), placed);
    PressButton(dlg, kColorDefineCustom);
    WaitFor([&] { return IsWindowVisible(GetDlgItem(dlg, kColorGreen)) != FALSE; }, 5000);
    const std::string full = InsideScreen(dlg);
    Check("colour dialog in its full form stays on the screen", full.empty(), full);
    PressButton(dlg, IDCANCEL);
    WaitGone(dlg);
  }

  dlg = OpenDialogFromMenu(pid, clock, kPictureItem);
  if (!Check("background opens the picture dialog", dlg != nullptr,
             "no dialog: " + OpenDialogError()))
    return 1;
  {
    const std::string placed = CentredOnScreen(dlg);
    Check("picture dialog centred on the screen, wholly on it", placed.empty(), placed);
    HWND size_line = FindChild(dlg, kPreviewSizeLine, L"Static");
    HWND larger = FindChild(dlg, kPreviewLargeButton, L"Button");
    const std::string panel = !size_line || !larger
                                  ? std::string("no preview panel")
                                  : InsideScreen(size_line) + InsideScreen(larger);
    Check("the preview and \"Show larger\" lie on the screen", panel.empty(), panel);
  }
  HWND name = FileNameBox(dlg);
  HWND focus = nullptr;
  const bool in_name = WaitFor(
      [&] {
        focus = KeyboardFocusOf(dlg);
        return name && focus && (focus == name || IsChild(name, focus));
      },
      5000);
  Check("the keyboard starts in the File name box", in_name,
        "focus on " + (focus ? WindowList({focus}) + Utf8(ClassOf(focus)) : std::string("none")));
  // Typed where the keyboard is, as the user's keys would go.
  if (focus) {
    PostMessageW(focus, EM_SETSEL, 0, -1);
    for (wchar_t c : picture) PostMessageW(focus, WM_CHAR, static_cast<WPARAM>(c), 1);
    WaitFor([&] { return TextOf(focus) == picture; }, 5000);
    PostKey(focus, VK_RETURN);
  }
  Check("a typed name and Enter open the picture",
        WaitGone(dlg) && WaitFor([&] { return CountOnScreen(clock, kPictureRgb) >= 2000; }),
        Fmt("%d pixels of the picture's colour", CountOnScreen(clock, kPictureRgb)));
  if (IsWindowVisible(dlg)) {
    PressButton(dlg, IDCANCEL);
    WaitGone(dlg);
  }

  HWND menu = OpenTrayMenu(pid, clock);
  HWND box = nullptr;
  if (menu)
    ChooseMenuItemUntil(pid, menu, kAboutItem,
                        [&] { return (box = CompleteBox(pid, L"Velmora")) != nullptr; });
  if (Check("About opens a box", box != nullptr, "no box")) {
    const std::string placed = CentredOnScreen(box);
    Check("About box centred on the screen, wholly on it", placed.empty(), placed);
    DismissBox(pid, box);
  }

  menu = OpenTrayMenu(pid, clock);
  if (menu) ChooseMenuItemUntil(pid, menu, kExitItem, [&] { return !clock_proc.Running(); });
  const auto code = clock_proc.WaitExit();
  Check("Exit on the small screen ends with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  return 0;
}

// Whether `upper` comes before `lower` in the z-order.
bool Above(HWND upper, HWND lower) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == upper) return true;
    if (w == lower) return false;
  }
  return false;
}

// A tray click while a box or dialog is open brings that box to the front: no menu, no
// second box, and the clock stays beneath it.
int ModalTray(const std::wstring& exe, const std::wstring& dir) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts for the tray-while-open test");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  // Another program's window, in front when the tray is clicked.
  HWND other = CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               20, 20, 300, 200, nullptr, nullptr, nullptr, nullptr);
  auto pumped = [](const std::function<bool()>& cond, DWORD ms) {
    return WaitFor(
        [&] {
          MSG m;
          while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
          return cond();
        },
        ms);
  };
  const struct {
    const char* what;
    const std::wstring& item;
  } opens[] = {{"About box", kAboutItem}, {"colour dialog", kHandColourItem}};
  const struct {
    const char* what;
    UINT code;
  } clicks[] = {{"left press", WM_LBUTTONDOWN}, {"double click", WM_LBUTTONDBLCLK}};
  for (const auto& open : opens) {
    g_prefix = std::string("tray while open: ") + open.what + ": ";
    HWND box = nullptr;
    if (open.item == kAboutItem) {
      HWND menu = OpenTrayMenu(pid, clock);
      if (menu)
        ChooseMenuItemUntil(pid, menu, kAboutItem,
                            [&] { return (box = CompleteBox(pid, L"Velmora")) != nullptr; });
    } else {
      box = OpenDialogFromMenu(pid, clock, open.item);
    }
    if (!Check("opens", box != nullptr, "no box")) continue;
    for (const auto& click : clicks) {
      SetForegroundWindow(other);
      pumped([&] { return GetForegroundWindow() == other; }, 2000);
      PostTray(clock, click.code);
      // In front: the box is the foreground window, or at least stacked above the other
      // program's. Trap: Wine does not always hand the foreground to a process whose
      // tray click came as a posted message (the desktop keeps it), while the box is
      // still raised above everything.
      const bool front = pumped(
          [&] { return GetForegroundWindow() == box || (Above(box, other) && Above(box, clock)); },
          5000);
      HWND menu = FindMenuWindow(pid);
      Check(Fmt("%s: brings it to the front", click.what).c_str(), front,
            "foreground " + WindowList({GetForegroundWindow()}));
      Check(Fmt("%s: opens no menu", click.what).c_str(), menu == nullptr, "a menu opened");
      if (menu) CloseMenuWithEscape(pid, menu);
      const std::string under = BoxAboveClock(box, clock);
      Check(Fmt("%s: it stays above the clock", click.what).c_str(),
            under.empty() && Above(box, clock),
            under.empty() ? std::string("the clock is above it in z-order") : under);
      int boxes = 0;
      for (HWND w : TopLevelWindows(pid, true)) boxes += ClassOf(w) == L"#32770";
      Check(Fmt("%s: only one box", click.what).c_str(), boxes == 1, Fmt("%d boxes", boxes));
    }
    if (open.item == kAboutItem) {
      DismissBox(pid, box);
    } else {
      PressButton(box, IDCANCEL);
      WaitGone(box);
    }
  }
  g_prefix = "tray while open: ";
  DestroyWindow(other);
  // With nothing open, the tray click opens the menu again.
  HWND menu = OpenTrayMenu(pid, clock);
  Check("with the box closed, a left press opens the menu", menu != nullptr, "no menu");
  if (menu) ChooseMenuItemUntil(pid, menu, kExitItem, [&] { return !clock_proc.Running(); });
  const auto code = clock_proc.WaitExit();
  Check("Exit ends with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  return 0;
}

// Empty when the tray's slot shows the program's own image of the small icon size at
// `dpi`, pixel for pixel: an image of another size stretched to fit would differ.
// Otherwise what the slot shows instead.
std::string TrayIconCrisp(const std::wstring& exe, int dpi) {
  const std::optional<POINT> at = TrayIconPoint();
  if (!at) return "no tray window";
  const auto shown = CaptureClient(WindowFromPoint(*at));
  if (!shown) return "no capture of the tray's slot";
  HMODULE module = LoadLibraryExW(exe.c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (module == nullptr) return "cannot read the program's icon";
  std::string found =
      Fmt("the slot (%d x %d) shows no image of the icon to the pixel", shown->w, shown->h);
  const int want = MulDiv(16, dpi, 96);
  for (const int side : {want, 16, 20, 24, 32, 40, 48, 64}) {
    const TOwnedIcon icon(
        static_cast<HICON>(LoadImageW(module, L"MAINICON", IMAGE_ICON, side, side, 0)));
    if (!icon || !FindIcon(*shown, icon.Get(), side)) continue;
    found = side == want
                ? std::string()
                : Fmt("the slot (%d x %d) shows the %d x %d image", shown->w, shown->h, side, side);
    break;
  }
  FreeLibrary(module);
  return found;
}

// The clock at the prefix's display scale (its LogPixels): the client area the design
// size times the scale, cut to the circle of 60 times the scale on its centre, and the
// face captured for the comparison. On a 1024 x 768 screen, every dialog and box of the
// menu must lie wholly inside it as well.
int Scale(const std::wstring& exe, const std::wstring& dir, int dpi,
          const std::wstring& capture_path, const std::wstring& times_path) {
  const std::string at = Fmt("%d dpi: ", dpi);
  g_prefix = at;
  HDC screen = GetDC(nullptr);
  const int have = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  Check("the prefix runs at that scale", have == dpi, Fmt("%d dpi", have));
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts");
  if (!s) return 1;
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;
  const int want_w = MulDiv(kClientW, dpi, 96);
  const int want_h = MulDiv(kClientH, dpi, 96);
  RECT client{};
  GetClientRect(clock, &client);
  Check(Fmt("client area is %d x %d", want_w, want_h).c_str(),
        client.right == want_w && client.bottom == want_h,
        Fmt("%ld x %ld", client.right, client.bottom));
  {
    RECT w{};
    GetWindowRect(clock, &w);
    POINT origin{0, 0};
    ClientToScreen(clock, &origin);
    const int half = static_cast<int>(std::lrint(60.0 * dpi / 96.0));
    const int cx = origin.x - w.left + client.right / 2;
    const int cy = origin.y - w.top + client.bottom / 2;
    HRGN rgn = CreateRectRgn(0, 0, 0, 0);
    const int kind = GetWindowRgn(clock, rgn);
    HRGN want = CreateEllipticRgn(cx - half, cy - half, cx + half, cy + half);
    RECT box{};
    GetRgnBox(rgn, &box);
    HRGN diff = CreateRectRgn(0, 0, 0, 0);
    const bool same = kind != ERROR && CombineRgn(diff, rgn, want, RGN_XOR) == NULLREGION;
    DeleteObject(diff);
    DeleteObject(want);
    DeleteObject(rgn);
    Check(Fmt("window region is the circle of radius %d on the client centre", half).c_str(), same,
          kind == ERROR ? std::string("no window region") : "region box " + RectText(box));
  }
  CaptureFace(clock, capture_path, times_path);
  std::string icon_shown;
  const int icon_side = MulDiv(16, dpi, 96);
  Check(Fmt("the tray shows the icon's own %d x %d image", icon_side, icon_side).c_str(),
        WaitFor([&] { return (icon_shown = TrayIconCrisp(exe, dpi)).empty(); }, 5000), icon_shown);

  if (GetSystemMetrics(SM_CXSCREEN) == 1024 && GetSystemMetrics(SM_CYSCREEN) == 768) {
    HWND dlg = OpenDialogFromMenu(pid, clock, kHandColourItem);
    if (Check("hand colour opens the colour dialog", dlg != nullptr, "no dialog")) {
      const std::string placed = InsideScreen(dlg);
      Check("colour dialog lies on the 1024 x 768 screen", placed.empty(), placed);
      PressButton(dlg, kColorDefineCustom);
      WaitFor([&] { return IsWindowVisible(GetDlgItem(dlg, kColorGreen)) != FALSE; }, 5000);
      const std::string full = InsideScreen(dlg);
      Check("colour dialog in its full form lies on the screen", full.empty(), full);
      PressButton(dlg, IDCANCEL);
      WaitGone(dlg);
    }
    dlg = OpenDialogFromMenu(pid, clock, kPictureItem);
    if (Check("background opens the picture dialog", dlg != nullptr, OpenDialogError())) {
      const std::string placed = InsideScreen(dlg);
      Check("picture dialog lies on the 1024 x 768 screen", placed.empty(), placed);
      HWND size_line = FindChild(dlg, kPreviewSizeLine, L"Static");
      HWND larger = FindChild(dlg, kPreviewLargeButton, L"Button");
      const std::string panel = !size_line || !larger
                                    ? std::string("no preview panel")
                                    : InsideScreen(size_line) + InsideScreen(larger);
      Check("the preview and \"Show larger\" lie on the screen", panel.empty(), panel);
      PressButton(dlg, IDCANCEL);
      WaitGone(dlg);
    }
    HWND menu = OpenTrayMenu(pid, clock);
    Check("the tray menu opens after the dialogs", menu != nullptr, "no menu");
    HWND box = nullptr;
    if (menu)
      ChooseMenuItemUntil(pid, menu, kAboutItem,
                          [&] { return (box = CompleteBox(pid, L"Velmora")) != nullptr; });
    if (Check("About opens a box", box != nullptr,
              "no box; windows: " + WindowList(TopLevelWindows(pid, true)))) {
      const std::string placed = InsideScreen(box);
      Check("About box lies on the screen", placed.empty(), placed);
      DismissBox(pid, box);
    }
  }

  HWND menu = OpenTrayMenu(pid, clock);
  if (menu) ChooseMenuItemUntil(pid, menu, kExitItem, [&] { return !clock_proc.Running(); });
  const auto code = clock_proc.WaitExit();
  Check("Exit ends with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: velmora_driver "
               "session|close|minimised|taskbar|timezone|missing|exitbox|timer|notbitmap|"
               "dialogs|preview|smallscreen|modaltray|dblclick|altf4|quickclick|traykeys|"
               "screenshrink|fullscreen|away|menuafterbox|iconify|scale ...\n");
  return 100;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  auto arg = [&](int i) { return i < argc ? WinPath(argv[i]) : std::wstring(); };
  if (mode == "session" && argc == 6) {
    Session(arg(2), arg(3), arg(4), arg(5));
  } else if (mode == "close" && argc == 4) {
    Close(arg(2), arg(3));
  } else if (mode == "taskbar" && argc == 4) {
    g_prefix = "taskbar: ";
    Taskbar(arg(2), arg(3));
  } else if (mode == "timezone" && argc == 6) {
    g_prefix = "TZ set: ";
    Timezone(arg(2), arg(3), arg(4), arg(5));
  } else if (mode == "exitbox" && argc == 4) {
    g_prefix = "exit during the start-up box: ";
    ExitDuringBox(arg(2), arg(3));
  } else if (mode == "timer" && argc == 4) {
    g_prefix = "timer refused: ";
    TimerRefused(arg(2), arg(3));
  } else if (mode == "minimised" && argc == 4) {
    Minimised(arg(2), arg(3));
  } else if (mode == "missing" && argc == 4) {
    g_prefix = "no aquarius.bmp: ";
    const std::wstring dir = arg(3);
    BadPicture(arg(2), dir,
               L"Cannot open file \"" + dir + L"\\aquarius.bmp\". " +
                   SystemReason(ERROR_FILE_NOT_FOUND) + L".",
               "box reads Cannot open file with the full path");
  } else if (mode == "notbitmap" && argc == 4) {
    g_prefix = "text file as aquarius.bmp: ";
    BadPicture(arg(2), arg(3), L"Bitmap image is not valid.",
               "box reads Bitmap image is not valid.");
  } else if (mode == "dialogs" && argc == 7) {
    g_prefix = "dialogs: ";
    Dialogs(arg(2), arg(3), arg(4), arg(5), arg(6));
  } else if (mode == "preview" && argc == 4) {
    g_prefix = "preview: ";
    Preview(arg(2), arg(3));
  } else if (mode == "smallscreen" && argc == 5) {
    g_prefix = "small screen: ";
    SmallScreen(arg(2), arg(3), arg(4));
  } else if (mode == "modaltray" && argc == 4) {
    ModalTray(arg(2), arg(3));
  } else if (mode == "dblclick" && argc == 4) {
    DoubleClick(arg(2), arg(3));
  } else if (mode == "altf4" && argc == 4) {
    g_prefix = "click then Alt+F4: ";
    ClickThenAltF4(arg(2), arg(3));
  } else if (mode == "screenshrink" && argc == 4) {
    g_prefix = "screen shrinks: ";
    ScreenShrink(arg(2), arg(3));
  } else if (mode == "scale" && argc == 7) {
    // Device pixels, as the clock sees them: an unaware driver would get its sizes
    // scaled back to 96 dpi.
    SetProcessDPIAware();
    Scale(arg(2), arg(3), std::atoi(argv[4]), arg(5), arg(6));
  } else if (mode == "fullscreen" && argc == 4) {
    g_prefix = "full screen: ";
    FullScreen(arg(2), arg(3));
  } else if (mode == "away" && argc == 6) {
    g_prefix = "session locked: ";
    Away(arg(2), arg(3), arg(4), arg(5));
  } else if (mode == "traykeys" && argc == 4) {
    TrayKeys(arg(2), arg(3));
  } else if (mode == "iconify" && argc == 4) {
    Iconify(arg(2), arg(3));
  } else if (mode == "quickclick" && argc == 4) {
    QuickFaceClick(arg(2), arg(3));
  } else if (mode == "menuafterbox" && argc == 5) {
    MenuAfterBox(arg(2), arg(3), std::atoi(argv[4]));
  } else {
    return Usage();
  }
  if (g_passed + g_failed == 0) return 100;
  return std::min(g_failed, 100);
}
