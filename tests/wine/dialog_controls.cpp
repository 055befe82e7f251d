/*
 * Drives and inspects the clock's dialogs from the driver's side: input goes in as posted
 * messages, and the outcome is read back by polling window state until it matches or a wait runs
 * out. Opening goes through the tray menu and leaves the reason for a failure in a shared string
 * that lasts until the next attempt. The checks on stacking and placement return an empty string
 * for success and a description of what they saw otherwise. A generated bitmap gives large image
 * dimensions without writing pixels.
 */
#include "tests/wine/dialog_controls.h"

#include "platform/win32/owned_handle.h"
#include "tests/wine/menus.h"
#include "tests/wine/observer.h"
#include "tests/wine/process_windows.h"

namespace velmora_driver {

// Id and class must both match, so a control of another kind with the same id is passed over.
HWND FindChild(HWND dlg, int id, const wchar_t* cls) {
  for (HWND c : Children(dlg)) {
    if (GetDlgCtrlID(c) == id && _wcsicmp(ClassOf(c).c_str(), cls) == 0) return c;
  }
  return nullptr;
}

bool TypeInto(HWND edit, const std::wstring& text) {
  // Selecting everything first lets the one backspace clear the old text; posted messages arrive
  // in order, so the new characters follow it.
  PostMessageW(edit, EM_SETSEL, 0, -1);
  PostMessageW(edit, WM_CHAR, VK_BACK, 1);
  for (wchar_t c : text) PostMessageW(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
  return WaitFor([&] { return TextOf(edit) == text; }, 5000);
}

// Posts the notice the button itself would send, so the driver does not block if the handler opens
// a modal box.
void PressButton(HWND dlg, int id) {
  PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

bool WaitGone(HWND w) {
  return WaitFor([&] { return !IsWindow(w) || !IsWindowVisible(w); });
}

namespace {

std::string g_open_dialog_error;

}  // namespace

HWND OpenDialogFromMenu(DWORD pid, HWND clock, const std::wstring& caption) {
  g_open_dialog_error.clear();
  HWND menu = OpenTrayMenu(pid, clock);
  if (!menu) {
    g_open_dialog_error = "the tray menu did not open";
    return nullptr;
  }
  HWND found = nullptr;
  ChooseMenuItemUntil(
      pid, menu, caption,
      [&] {
        for (HWND w : TopLevelWindows(pid, true)) {
          // Message boxes share the class #32770, so a box captioned Velmora is told apart by its
          // caption.
          if (ClassOf(w) == L"#32770" && TextOf(w) != L"Velmora") found = w;
        }
        return found != nullptr;
      },
      kDialogTimeoutMs);
  // A menu still up means the choice never took; otherwise hidden windows are listed too, to
  // reveal a dialog created but not shown.
  if (!found && FindMenuWindow(pid) != nullptr) {
    g_open_dialog_error = "the menu stayed open after choosing " + Escaped(caption);
  } else if (!found) {
    g_open_dialog_error =
        Fmt("no dialog within %lu s; windows of the clock: ", kDialogTimeoutMs / 1000) +
        WindowList(TopLevelWindows(pid, true)) +
        "; hidden ones too: " + WindowList(TopLevelWindows(pid, false));
  }
  return found;
}

const std::string& OpenDialogError() {
  return g_open_dialog_error;
}

std::wstring ColorShown(HWND dlg) {
  return TextOf(GetDlgItem(dlg, kColorRed)) + L"," + TextOf(GetDlgItem(dlg, kColorGreen)) + L"," +
         TextOf(GetDlgItem(dlg, kColorBlue));
}

int CountColor(const Image& img, std::uint32_t rgb) {
  int n = 0;
  for (int y = 0; y < img.h; ++y) {
    for (int x = 0; x < img.w; ++x) n += InsideCircle(x, y) && img.At(x, y) == rgb;
  }
  return n;
}

// -1 means the capture failed, as distinct from 0 matching pixels.
int CountOnScreen(HWND clock, std::uint32_t rgb) {
  const auto img = CaptureClient(clock);
  return img ? CountColor(*img, rgb) : -1;
}

std::string BoxAboveClock(HWND box, HWND clock) {
  // The client area only: without a window manager Wine leaves a captioned window's frame
  // undrawn, so only the client area covers what lies beneath.
  RECT b{};
  GetClientRect(box, &b);
  MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&b), 2);
  POINT c{kClientW / 2, kClientH / 2};
  ClientToScreen(clock, &c);
  // The point of the box nearest the clock's centre, kept off the edges: with b from 100 to 300, a
  // centre at 50 gives 101 and one at 400 gives 298. The client area must be at least 3 pixels
  // each way for the clamp's bounds to be in order.
  POINT p{std::clamp(c.x, b.left + 1, b.right - 2), std::clamp(c.y, b.top + 1, b.bottom - 2)};
  const long dx = p.x - c.x, dy = p.y - c.y;
  // Squares avoid a root: 40 across and 40 down give 3200, over 3025, so too far apart.
  if (dx * dx + dy * dy > 55 * 55) return {};  // they do not overlap
  HWND top = GetAncestor(WindowFromPoint(p), GA_ROOT);
  if (top == box) return {};
  bool clock_first = false;
  // The walk runs from the top down, so whichever of the two is met first is the upper one.
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == clock || w == box) {
      clock_first = w == clock;
      break;
    }
  }
  return Fmt(
      "box %s; at (%ld,%ld) lies %s; clock %s the box in z-order; clock topmost %d, box topmost %d",
      RectText(b).c_str(), p.x, p.y, top == clock ? "the clock" : WindowList({top}).c_str(),
      clock_first ? "above" : "below", (GetWindowLongW(clock, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0,
      (GetWindowLongW(box, GWL_EXSTYLE) & WS_EX_TOPMOST) ? 1 : 0);
}

bool UncoverClock(HWND dlg) {
  SetWindowPos(dlg, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return WaitFor(
      [&] {
        RECT r{};
        GetWindowRect(dlg, &r);
        return r.left == 0 && r.top == 0;
      },
      5000);
}

// GetFocus sees only the caller's own thread queue, so the focus is asked of the thread that owns
// the window.
HWND KeyboardFocusOf(HWND w) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

namespace {

RECT WorkArea(HWND w) {
  MONITORINFO info{};
  info.cbSize = sizeof info;
  GetMonitorInfoW(MonitorFromWindow(w, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcWork;
}

}  // namespace

std::string InsideScreen(HWND w) {
  RECT r{};
  GetWindowRect(w, &r);
  const RECT area = WorkArea(w);
  if (r.left >= area.left && r.top >= area.top && r.right <= area.right &&
      r.bottom <= area.bottom) {
    return {};
  }
  return "window " + RectText(r) + " outside the work area " + RectText(area);
}

std::string CentredOnScreen(HWND w) {
  const std::string outside = InsideScreen(w);
  if (!outside.empty()) return outside;
  RECT r{};
  GetWindowRect(w, &r);
  const RECT area = WorkArea(w);
  // Left margin less right margin. An odd remainder cannot be split evenly: 301 pixels in 1024
  // leave 361 and 362, hence the tolerance of 1.
  const long dx = (r.left - area.left) - (area.right - r.right);
  const long dy = (r.top - area.top) - (area.bottom - r.bottom);
  if (std::labs(dx) <= 1 && std::labs(dy) <= 1) return {};
  return "window " + RectText(r) + " not centred on the work area " + RectText(area);
}

bool WriteSparseBitmap(const std::wstring& path, std::int32_t width, std::int32_t height) {
  // Bitmap rows are padded to 4 bytes: width 5 needs 15, so 18 & ~3 gives 16.
  const std::uint32_t row = (static_cast<std::uint32_t>(width) * 3 + 3) & ~3u;
  const std::uint64_t data = std::uint64_t{row} * static_cast<std::uint32_t>(height);
  const std::uint64_t total = 54 + data;
  std::uint8_t header[54] = {'B', 'M'};
  auto put = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put(2, static_cast<std::uint32_t>(total));
  put(10, 54);
  put(14, 40);
  put(18, static_cast<std::uint32_t>(width));
  put(22, static_cast<std::uint32_t>(height));
  header[26] = 1;   // planes
  header[28] = 24;  // bits per pixel
  put(34, static_cast<std::uint32_t>(data));
  const velmora::win32::TOwnedFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!f) return false;
  DWORD written = 0;
  LARGE_INTEGER end{};
  end.QuadPart = static_cast<LONGLONG>(total);
  // The header must be written before the pointer jumps to the end; setting the end there gives
  // the file its full length with no pixel written.
  return WriteFile(f.Get(), header, sizeof header, &written, nullptr) && written == sizeof header &&
         SetFilePointerEx(f.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(f.Get());
}

}  // namespace velmora_driver
