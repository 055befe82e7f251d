// velmora_driver: drives the real velmora.exe under Wine (or Windows) the way a user
// would, and checks what is on the screen. Each check prints one line, "PASS name" or
// "FAIL name: why"; the exit code is the number of failures (capped at 100).
//
// Usage (paths may be Windows paths or, under Wine, Unix paths):
//   velmora_driver session   <velmora.exe> <dir with aquarius.bmp> <capture.ppm> <times.txt>
//   velmora_driver close     <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver minimised <velmora.exe> <dir with aquarius.bmp>
//   velmora_driver missing   <velmora.exe> <dir without aquarius.bmp>
//   velmora_driver notbitmap <velmora.exe> <dir whose aquarius.bmp is a text file>
//   velmora_driver compare   <capture.ppm> <side-by-side.ppm> <face.ppm>...
//   velmora_driver dialogs   <velmora.exe> <dir with aquarius.bmp> <picture.bmp> <icon.ico>
//                            <folder for the captures>
//
// Every wait polls a condition with a deadline; nothing sleeps a fixed time to let the
// clock "settle". The one negative check (a right click opens nothing) is made
// observable by queueing a message behind it whose effect can be seen.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>
// shellapi.h needs windows.h first
#include <shellapi.h>

#include "tests/wine/probe_shared.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kTimeoutMs = 20000;
constexpr UINT kTrayCallback = WM_USER + 1;  // 1025
constexpr WPARAM kTrayIconId = 100;
constexpr int kClientW = 123;
constexpr int kClientH = 117;

// ---------------------------------------------------------------------------------
// Reporting

int g_passed = 0;
int g_failed = 0;
std::string g_prefix;  // names the scenario in every line, as the same checks recur

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Shows a string with its non-ASCII characters as \uXXXX, so a wrong ideographic
// space is visible in a log whatever the terminal's encoding.
std::string Escaped(const std::wstring& w) {
  std::string out = "\"";
  for (wchar_t c : w) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out + "\"";
}

bool Check(const char* name, bool ok, const std::string& why = {}) {
  if (ok) {
    ++g_passed;
    std::printf("PASS %s%s\n", g_prefix.c_str(), name);
  } else {
    ++g_failed;
    std::printf("FAIL %s%s: %s\n", g_prefix.c_str(), name,
                why.empty() ? "condition not met" : why.c_str());
  }
  std::fflush(stdout);
  return ok;
}

std::string Fmt(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::string RectText(const RECT& r) {
  return Fmt("(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
}

// Polls `cond` every 20 ms until it holds or `timeout_ms` passes.
bool WaitFor(const std::function<bool()>& cond, DWORD timeout_ms = kTimeoutMs) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    if (cond()) return true;
    if (GetTickCount64() >= end) return cond();
    Sleep(20);
  }
}

// ---------------------------------------------------------------------------------
// Paths: a Unix path given under Wine is reached through drive Z:, which a new prefix
// maps to the Unix root.

std::wstring WinPath(const char* arg) {
  std::wstring p = Wide(arg);
  if (!p.empty() && p[0] == L'/') {
    std::replace(p.begin(), p.end(), L'/', L'\\');
    p = L"Z:" + p;
  }
  while (p.size() > 3 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  return p;
}

// ---------------------------------------------------------------------------------
// Windows of a process

DWORD WindowPid(HWND w) {
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  return pid;
}

std::wstring ClassOf(HWND w) {
  wchar_t buf[256] = {};
  GetClassNameW(w, buf, 256);
  return buf;
}

std::wstring TextOf(HWND w) {
  // WM_GETTEXT crosses process boundaries; a timeout keeps a hung clock from hanging us.
  wchar_t buf[2048] = {};
  DWORD_PTR copied = 0;
  if (!SendMessageTimeoutW(w, WM_GETTEXT, 2048, reinterpret_cast<LPARAM>(buf), SMTO_ABORTIFHUNG,
                           5000, &copied)) {
    return {};
  }
  return buf;
}

std::vector<HWND> TopLevelWindows(DWORD pid, bool visible_only) {
  struct Ctx {
    DWORD pid;
    bool visible_only;
    std::vector<HWND> found;
  } ctx{pid, visible_only, {}};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        if (WindowPid(w) == c->pid && (!c->visible_only || IsWindowVisible(w))) {
          c->found.push_back(w);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  return ctx.found;
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(lp)->push_back(w);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// The clock window: the process's top-level window captioned "Velmora" with a caption
// bar (the application window carries the same caption but no WS_CAPTION).
HWND FindClockWindow(DWORD pid) {
  for (HWND w : TopLevelWindows(pid, false)) {
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    if ((style & WS_CAPTION) == WS_CAPTION && TextOf(w) == L"Velmora" && ClassOf(w) != L"#32770") {
      return w;
    }
  }
  return nullptr;
}

HWND FindVisible(DWORD pid, const wchar_t* cls) {
  for (HWND w : TopLevelWindows(pid, true)) {
    if (ClassOf(w) == cls) return w;
  }
  return nullptr;
}

// Visible top-level windows that cover any pixels: the application window may be
// "shown" with no size at all, which the user cannot see.
std::vector<HWND> SeenWindows(DWORD pid) {
  std::vector<HWND> seen;
  for (HWND w : TopLevelWindows(pid, true)) {
    RECT r{};
    GetWindowRect(w, &r);
    if (r.right > r.left && r.bottom > r.top) seen.push_back(w);
  }
  return seen;
}

std::string WindowList(const std::vector<HWND>& ws) {
  std::string s;
  for (HWND w : ws) {
    RECT r{};
    GetWindowRect(w, &r);
    s += Fmt("[%s class %s at (%ld,%ld) %ldx%ld] ", Escaped(TextOf(w)).c_str(),
             Utf8(ClassOf(w)).c_str(), r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  return s;
}

HWND FindMenuWindow(DWORD pid) {
  return FindVisible(pid, L"#32768");
}
HWND FindBox(DWORD pid) {
  return FindVisible(pid, L"#32770");
}

// ---------------------------------------------------------------------------------
// The clock process

class ClockProcess {
 public:
  ClockProcess() = default;
  ClockProcess(const ClockProcess&) = delete;
  ClockProcess& operator=(const ClockProcess&) = delete;
  ~ClockProcess() { Kill(); }

  bool Start(const std::wstring& exe, const std::wstring& dir, WORD show = SW_SHOWNORMAL) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show;
    std::wstring cmd = L"\"" + exe + L"\"";
    if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(),
                        &si, &pi_)) {
      start_error_ = GetLastError();
      return false;
    }
    CloseHandle(pi_.hThread);
    pi_.hThread = nullptr;
    return true;
  }

  DWORD StartError() const { return start_error_; }
  DWORD Pid() const { return pi_.dwProcessId; }
  HANDLE Handle() const { return pi_.hProcess; }
  bool Running() const {
    return pi_.hProcess && WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT;
  }

  // Waits for the end of the process; returns its exit code, or nothing on timeout.
  std::optional<DWORD> WaitExit(DWORD timeout_ms = kTimeoutMs) {
    if (!pi_.hProcess || WaitForSingleObject(pi_.hProcess, timeout_ms) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(pi_.hProcess, &code);
    return code;
  }

  // Leaves no clock behind for the next case: a survivor would hold the mutex.
  void Kill() {
    if (!pi_.hProcess) return;
    if (Running()) {
      TerminateProcess(pi_.hProcess, 99);
      WaitForSingleObject(pi_.hProcess, 10000);
    }
    CloseHandle(pi_.hProcess);
    pi_.hProcess = nullptr;
  }

 private:
  PROCESS_INFORMATION pi_{};
  DWORD start_error_ = 0;
};

// Whether the shell still holds the clock's tray icon: NIM_MODIFY with no flags
// changes nothing and succeeds only for an icon that exists.
bool TrayIconPresent(HWND owner) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = owner;
  nid.uID = static_cast<UINT>(kTrayIconId);
  nid.uFlags = 0;
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

void PostTray(HWND clock, UINT mouse_code) {
  PostMessageW(clock, kTrayCallback, kTrayIconId, static_cast<LPARAM>(mouse_code));
}

// Pushes a key to a window of the clock's thread; the menu's and the dialogs' own
// loops read the thread's queue, so no keyboard focus is needed.
void PostKey(HWND w, UINT vk) {
  PostMessageW(w, WM_KEYDOWN, vk, 1);
  PostMessageW(w, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

// ---------------------------------------------------------------------------------
// Screen pixels

struct Image {
  int w = 0;
  int h = 0;
  std::vector<std::uint32_t> px;  // 0x00RRGGBB
  std::uint32_t At(int x, int y) const {
    return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
  }
};

// What the screen shows over the window's client area: read back from the display,
// the same pixels a user sees.
std::optional<Image> CaptureClient(HWND w) {
  RECT rc{};
  if (!GetClientRect(w, &rc)) return std::nullopt;
  POINT org{0, 0};
  ClientToScreen(w, &org);
  Image img;
  img.w = rc.right;
  img.h = rc.bottom;
  if (img.w <= 0 || img.h <= 0) return std::nullopt;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = img.w;
  bi.bmiHeader.biHeight = -img.h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (dib && bits) {
    HGDIOBJ old = SelectObject(mem, dib);
    ok = BitBlt(mem, 0, 0, img.w, img.h, screen, org.x, org.y, SRCCOPY) != FALSE;
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    img.px.assign(p, p + static_cast<size_t>(img.w) * static_cast<size_t>(img.h));
    for (auto& v : img.px) v &= 0xFFFFFFu;
    SelectObject(mem, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  if (!ok) return std::nullopt;
  return img;
}

bool SavePpm(const Image& img, const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", img.w, img.h);
  for (std::uint32_t v : img.px) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v)};
    std::fwrite(rgb, 1, 3, f);
  }
  return std::fclose(f) == 0;
}

std::optional<Image> LoadPpm(const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"rb");
  if (!f) return std::nullopt;
  Image img;
  int maxval = 0;
  char magic[3] = {};
  bool ok = std::fscanf(f, "%2s %d %d %d", magic, &img.w, &img.h, &maxval) == 4 &&
            std::strcmp(magic, "P6") == 0 && maxval == 255 && img.w > 0 && img.h > 0 &&
            img.w <= 4096 && img.h <= 4096 && std::fgetc(f) != EOF;
  if (ok) {
    const size_t n = static_cast<size_t>(img.w) * static_cast<size_t>(img.h);
    std::vector<unsigned char> raw(n * 3);
    ok = std::fread(raw.data(), 1, raw.size(), f) == raw.size();
    img.px.resize(n);
    for (size_t i = 0; ok && i < n; ++i) {
      img.px[i] = (std::uint32_t{raw[3 * i]} << 16) | (std::uint32_t{raw[3 * i + 1]} << 8) |
                  std::uint32_t{raw[3 * i + 2]};
    }
  }
  std::fclose(f);
  if (!ok) return std::nullopt;
  return img;
}

// Inside the clock's circle, kept two pixels clear of its edge, whose exact pixels are
// the platform's rendering of the ellipse. The circle's box in client coordinates runs
// from (1,-2) to (121,118), right and bottom excluded.
bool InsideCircle(int x, int y) {
  const double dx = x + 0.5 - 61.0;
  const double dy = y + 0.5 - 58.0;
  return dx * dx + dy * dy <= 58.0 * 58.0;
}

struct Diff {
  int count = 0;
  std::string first;  // the first few differing pixels, for the log
};

Diff CompareInCircle(const Image& a, const Image& b) {
  Diff d;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) {
      if (!InsideCircle(x, y) || a.At(x, y) == b.At(x, y)) continue;
      if (++d.count <= 5) {
        d.first += Fmt(" (%d,%d) screen %06X face %06X;", x, y, a.At(x, y), b.At(x, y));
      }
    }
  }
  return d;
}

bool SameImage(const Image& a, const Image& b) {
  return a.w == b.w && a.h == b.h && a.px == b.px;
}

// ---------------------------------------------------------------------------------
// Boxes: the standard message box is a "#32770" dialog whose text sits in a static
// control; the icon, when there is one, is another static with SS_ICON.

struct BoxView {
  std::wstring caption;
  std::wstring text;
  bool has_icon = false;
  std::vector<std::wstring> buttons;
};

BoxView ReadBox(HWND box) {
  BoxView v;
  v.caption = TextOf(box);
  for (HWND c : Children(box)) {
    if (!IsWindowVisible(c)) continue;
    const std::wstring cls = ClassOf(c);
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
      if ((style & SS_TYPEMASK) == SS_ICON) {
        v.has_icon = v.has_icon || SendMessageW(c, STM_GETICON, 0, 0) != 0;
      } else {
        const std::wstring t = TextOf(c);
        if (!t.empty()) v.text = t;
      }
    } else if (_wcsicmp(cls.c_str(), L"Button") == 0) {
      v.buttons.push_back(TextOf(c));
    }
  }
  return v;
}

std::string ButtonsText(const std::vector<std::wstring>& b) {
  std::string s;
  for (const auto& t : b) s += (s.empty() ? "" : ", ") + Escaped(t);
  return "[" + s + "]";
}

// Waits for a box of the clock's process; when `caption` is given only a box with that
// caption counts.
HWND WaitBox(DWORD pid, const wchar_t* caption = nullptr, DWORD timeout_ms = kTimeoutMs) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND w : TopLevelWindows(pid, true)) {
          if (ClassOf(w) == L"#32770" && (!caption || TextOf(w) == caption)) {
            found = w;
            return true;
          }
        }
        return false;
      },
      timeout_ms);
  return found;
}

// Dismisses a box with its OK (or default) button, as a press of Enter would.
bool DismissBox(DWORD pid, HWND box) {
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box) || FindBox(pid) != box; });
}

// The system's text for an error code as an error message quotes it: trailing blanks,
// control characters and full stops removed.
std::wstring SystemReason(DWORD code) {
  wchar_t* buf = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring s = buf ? buf : L"";
  if (buf) LocalFree(buf);
  while (!s.empty() && (s.back() <= L' ' || s.back() == L'.')) s.pop_back();
  return s;
}

// ---------------------------------------------------------------------------------
// The menu

struct MenuView {
  HMENU menu = nullptr;
  std::string error;  // why the items could not be read
  std::vector<std::wstring> items;
  std::vector<UINT> ids;
};

std::wstring ProbePath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring p = self;
  return p.substr(0, p.find_last_of(L"\\/") + 1) + L"velmora_probe.dll";
}

// Reads the items of the clock's open popup menu. Only the owning process can read a
// menu under Wine, so velmora_probe.dll is loaded into the clock with a remote
// LoadLibraryW (kernel32 sits at the same address in every process) and answers
// through a named shared section.
MenuView ReadMenu(HANDLE process, DWORD pid, HWND menu_window) {
  MenuView v;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(menu_window, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  v.menu = reinterpret_cast<HMENU>(result);
  if (!v.menu) {
    v.error = "MN_GETHMENU gave no menu";
    return v;
  }
  const std::wstring name = L"velmora_probe_" + std::to_wstring(pid);
  HANDLE mapping = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                      sizeof(velmora_probe::Shared), name.c_str());
  auto* shared = mapping ? static_cast<velmora_probe::Shared*>(MapViewOfFile(
                               mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(velmora_probe::Shared)))
                         : nullptr;
  if (!shared) {
    v.error = "cannot create the shared section";
    if (mapping) CloseHandle(mapping);
    return v;
  }
  std::memset(shared, 0, sizeof *shared);
  shared->menu = reinterpret_cast<UINT_PTR>(v.menu);

  const std::wstring dll = ProbePath();
  const SIZE_T bytes = (dll.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  auto* load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
  HANDLE thread = nullptr;
  if (remote && WriteProcessMemory(process, remote, dll.c_str(), bytes, nullptr)) {
    thread = CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr);
  }
  if (thread) {
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  if (!thread) {
    v.error = Fmt("cannot load the probe into the clock (error %lu)", GetLastError());
  } else if (!shared->answered) {
    v.error = "the probe did not answer (" + Utf8(dll) + ")";
  } else {
    for (int i = 0; i < std::min(shared->count, velmora_probe::kMaxItems); ++i) {
      shared->text[i][velmora_probe::kMaxText - 1] = L'\0';
      v.items.emplace_back(shared->text[i]);
      v.ids.push_back(shared->ids[i]);
    }
  }
  UnmapViewOfFile(shared);
  CloseHandle(mapping);
  return v;
}

const std::vector<std::wstring> kMenuCaptions = {
    L"\u6307\u9488\u989C\u8272",  // 指针颜色 hand colour
    L"\u65F6\u9488\u80CC\u666F",  // 时针背景 background picture
    L"\u5173\u3000\u3000\u4E8E",  // 关　　于 About
    L"\u663E\u3000\u3000\u793A",  // 显　　示 Show
    L"\u9000\u3000\u3000\u51FA",  // 退　　出 Exit
};

// Opens the tray menu as a left press on the icon does, and waits for it.
HWND OpenTrayMenu(DWORD pid, HWND clock) {
  PostTray(clock, WM_LBUTTONDOWN);
  HWND menu = nullptr;
  WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; });
  return menu;
}

bool CloseMenuWithEscape(DWORD pid, HWND menu) {
  PostKey(menu, VK_ESCAPE);
  return WaitFor([&] { return FindMenuWindow(pid) == nullptr; });
}

// Picks the item at `index` (0-based) with the keyboard: Down from no selection lands
// on the first item.
bool ChooseMenuItem(DWORD pid, HWND menu, int index) {
  for (int i = 0; i <= index; ++i) PostKey(menu, VK_DOWN);
  PostKey(menu, VK_RETURN);
  return WaitFor([&] { return FindMenuWindow(pid) == nullptr; });
}

// ---------------------------------------------------------------------------------
// Common start: one clock up and found.

struct Started {
  HWND clock = nullptr;
};

std::optional<Started> StartAndFind(ClockProcess& p, const std::wstring& exe,
                                    const std::wstring& dir, const char* case_name) {
  if (!p.Start(exe, dir)) {
    Check(case_name, false, Fmt("cannot start %s (error %lu)", Utf8(exe).c_str(), p.StartError()));
    return std::nullopt;
  }
  Started s;
  const bool shown = WaitFor([&] {
    s.clock = FindClockWindow(p.Pid());
    return s.clock && IsWindowVisible(s.clock);
  });
  if (!shown) {
    Check(case_name, false,
          Fmt("no visible window captioned \"Velmora\" within %lu s%s", kTimeoutMs / 1000,
              p.Running() ? "" : " (the process ended)"));
    return std::nullopt;
  }
  return s;
}

// ---------------------------------------------------------------------------------
// Scenarios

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
  Check("tool window with caption, system menu and fixed frame",
        (exstyle & WS_EX_TOOLWINDOW) && (style & WS_CAPTION) == WS_CAPTION &&
            (style & WS_SYSMENU) && !(style & WS_THICKFRAME) &&
            !(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)),
        Fmt("style %08lX exstyle %08lX", style, exstyle));

  HWND owner = GetWindow(clock, GW_OWNER);
  const LONG owner_ex = owner ? GetWindowLongW(owner, GWL_EXSTYLE) : 0;
  Check("owned by a hidden tool window (no taskbar button)",
        owner && WindowPid(owner) == pid && !IsWindowVisible(owner) && owner_ex == WS_EX_TOOLWINDOW,
        owner ? Fmt("owner visible=%d exstyle %08lX", IsWindowVisible(owner) ? 1 : 0, owner_ex)
              : std::string("no owner"));

  // The edge pixels are the platform's rendering of the ellipse, so the window's region
  // is compared with the platform's own ellipse over the expected box.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  const int kind = GetWindowRgn(clock, rgn);
  HRGN want = CreateEllipticRgn(4, 17, 124, 137);
  RECT box{}, want_box{};
  GetRgnBox(rgn, &box);
  GetRgnBox(want, &want_box);
  // EqualRgn compares rectangle lists, which the system may merge differently; the
  // symmetric difference is empty exactly when the two cover the same pixels.
  HRGN diff = CreateRectRgn(0, 0, 0, 0);
  const bool same = kind != ERROR && CombineRgn(diff, rgn, want, RGN_XOR) == NULLREGION;
  DeleteObject(diff);
  DeleteObject(want);
  DeleteObject(rgn);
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
  Check("face captured from the screen", ok, "cannot capture or save the client area");
}

int Session(const std::wstring& exe, const std::wstring& dir, const std::wstring& capture_path,
            const std::wstring& times_path) {
  ClockProcess clock_proc;
  auto s = StartAndFind(clock_proc, exe, dir, "clock starts and shows its window");
  if (!s) return 1;
  Check("clock starts and shows its window", true);
  const DWORD pid = clock_proc.Pid();
  HWND clock = s->clock;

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

  // Left press on the icon: the menu with its five captions; Escape closes it.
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
    Check("menu has the five captions in order", mv.error.empty() && mv.items == kMenuCaptions,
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
    HRGN r = CreateRectRgn(0, 0, 0, 0);
    const bool shaped = GetWindowRgn(clock, r) != ERROR;
    DeleteObject(r);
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
  ChooseMenuItem(pid, menu, 4);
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
  PostMessageW(clock, WM_CLOSE, 0, 0);
  const auto code = clock_proc.WaitExit();
  Check("WM_CLOSE ends the clock with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  Check("WM_CLOSE removes the tray icon", code && !TrayIconPresent(clock),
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
  auto watch = [&] {
    if (!clock) clock = FindClockWindow(pid);
    for (HWND w : SeenWindows(pid)) ever_seen = ever_seen || ClassOf(w) != L"#32768";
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
        !ever_seen && !IsWindowVisible(clock), "a window of the clock was seen");
  ChooseMenuItem(pid, menu, 3);  // Show
  const bool shown = WaitFor([&] { return IsWindowVisible(clock) != FALSE; });
  RECT r{};
  GetWindowRect(clock, &r);
  Check("started minimised: Show brings the clock up in its normal state",
        shown && !IsIconic(clock) && r.right - r.left == 129 && r.bottom - r.top == 139,
        shown ? "window " + RectText(r) + (IsIconic(clock) ? " minimised" : "")
              : std::string("not shown within 20 s"));
  PostMessageW(clock, WM_CLOSE, 0, 0);
  const auto code = clock_proc.WaitExit();
  Check("started minimised: close ends with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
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

  PostMessageW(clock, WM_CLOSE, 0, 0);
  const auto code = clock_proc.WaitExit();
  Check("clock without a picture closes with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  return 0;
}

// Compares a screen capture of the face with renderings of the same face for each
// second the capture can show; one of them must agree exactly inside the circle.
int Compare(const std::wstring& capture_path, const std::wstring& diff_path,
            const std::vector<std::wstring>& faces) {
  const auto shot = LoadPpm(capture_path);
  if (!shot) return Check("face on screen equals velmora-face", false, "no capture"), 1;
  int best = -1;
  Diff best_diff;
  std::optional<Image> best_face;
  for (size_t i = 0; i < faces.size(); ++i) {
    const auto face = LoadPpm(faces[i]);
    if (!face || face->w != shot->w || face->h != shot->h) {
      return Check("face on screen equals velmora-face", false,
                   "unreadable or different size: " + Utf8(faces[i])),
             1;
    }
    const Diff d = CompareInCircle(*shot, *face);
    if (best < 0 || d.count < best_diff.count) {
      best = static_cast<int>(i);
      best_diff = d;
      best_face = face;
    }
  }
  if (best < 0) return Check("face on screen equals velmora-face", false, "no face given"), 1;

  // Screen, closest face and their difference side by side: differing pixels red,
  // agreeing ones dimmed, outside the circle black.
  const int gap = 4;
  Image panels;
  panels.w = shot->w * 3 + gap * 2;
  panels.h = shot->h;
  panels.px.assign(static_cast<size_t>(panels.w) * static_cast<size_t>(panels.h), 0x808080);
  for (int y = 0; y < shot->h; ++y) {
    for (int x = 0; x < shot->w; ++x) {
      const std::uint32_t a = shot->At(x, y), f = best_face->At(x, y);
      const std::uint32_t d = !InsideCircle(x, y) ? 0u : a != f ? 0xFF0000u : (a >> 2) & 0x3F3F3Fu;
      const size_t row = static_cast<size_t>(y) * static_cast<size_t>(panels.w);
      panels.px[row + static_cast<size_t>(x)] = a;
      panels.px[row + static_cast<size_t>(x + shot->w + gap)] = f;
      panels.px[row + static_cast<size_t>(x + 2 * (shot->w + gap))] = d;
    }
  }
  SavePpm(panels, diff_path);
  const std::string closest = Utf8(faces[static_cast<size_t>(best)]);
  return Check("face on screen equals velmora-face", best_diff.count == 0,
               Fmt("closest is %s with %d differing pixels:", closest.c_str(), best_diff.count) +
                   best_diff.first + " screen | face | difference in " + Utf8(diff_path)),
         best_diff.count == 0 ? 0 : 1;
}

// ---------------------------------------------------------------------------------
// The menu's dialogs

// Controls of the system dialogs, by the identifiers the common dialogs give them.
constexpr int kColorRed = 706, kColorGreen = 707, kColorBlue = 708;  // full form's edits
constexpr int kColorDefineCustom = 719;                              // "Define Custom Colors >>"
constexpr int kFileNameBox = 1148;                                   // cmb13: the file name
constexpr int kFileNameEditOld = 1152;  // edt1, in dialogs of the older kind
constexpr int kFileTypes = 1136;        // cmb1: the filter list
constexpr int kReadOnlyBox = 1040;      // chx1

HWND FindChild(HWND dlg, int id, const wchar_t* cls) {
  for (HWND c : Children(dlg)) {
    if (GetDlgCtrlID(c) == id && _wcsicmp(ClassOf(c).c_str(), cls) == 0) return c;
  }
  return nullptr;
}

// Types `text` into an edit control as keystrokes would: the dialog sees the same
// notifications as when the user types.
bool TypeInto(HWND edit, const std::wstring& text) {
  PostMessageW(edit, EM_SETSEL, 0, -1);
  PostMessageW(edit, WM_CHAR, VK_BACK, 1);
  for (wchar_t c : text) PostMessageW(edit, WM_CHAR, static_cast<WPARAM>(c), 1);
  return WaitFor([&] { return TextOf(edit) == text; }, 5000);
}

void PressButton(HWND dlg, int id) {
  PostMessageW(dlg, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(dlg, id)));
}

bool WaitGone(HWND w) {
  return WaitFor([&] { return !IsWindow(w) || !IsWindowVisible(w); });
}

// Opens a menu item's dialog and waits for it: the first box of the clock's process
// that is not captioned "Velmora" (the error and About boxes are).
HWND OpenDialogFromMenu(DWORD pid, HWND clock, int item) {
  HWND menu = OpenTrayMenu(pid, clock);
  if (!menu || !ChooseMenuItem(pid, menu, item)) return nullptr;
  HWND found = nullptr;
  WaitFor([&] {
    for (HWND w : TopLevelWindows(pid, true)) {
      if (ClassOf(w) == L"#32770" && TextOf(w) != L"Velmora") found = w;
    }
    return found != nullptr;
  });
  return found;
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

int CountOnScreen(HWND clock, std::uint32_t rgb) {
  const auto img = CaptureClient(clock);
  return img ? CountColor(*img, rgb) : -1;
}

// Whether a box covers the clock where they overlap: the point of the box nearest the
// clock's centre, when it lies on the clock's face, must belong to the box. Empty when it
// does, else what lies there instead.
std::string BoxAboveClock(HWND box, HWND clock) {
  // The client area only: without a window manager Wine leaves a captioned window's frame
  // undrawn, so only the client area covers what lies beneath.
  RECT b{};
  GetClientRect(box, &b);
  MapWindowPoints(box, nullptr, reinterpret_cast<POINT*>(&b), 2);
  POINT c{kClientW / 2, kClientH / 2};
  ClientToScreen(clock, &c);
  POINT p{std::clamp(c.x, b.left + 1, b.right - 2), std::clamp(c.y, b.top + 1, b.bottom - 2)};
  const long dx = p.x - c.x, dy = p.y - c.y;
  if (dx * dx + dy * dy > 55 * 55) return {};  // they do not overlap
  HWND top = GetAncestor(WindowFromPoint(p), GA_ROOT);
  if (top == box) return {};
  bool clock_first = false;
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
  HWND dlg = OpenDialogFromMenu(pid, clock, 0);
  if (!Check("hand colour opens the colour dialog", dlg != nullptr, "no dialog")) return 1;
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
  Check("clock keeps ticking while the colour dialog is open", HandsMove(clock),
        "the face did not change in 5 s");
  PressButton(dlg, IDCANCEL);
  Check("Cancel closes the colour dialog", WaitGone(dlg));

  // Cancel kept black; now choose green through the full form's edit fields.
  dlg = OpenDialogFromMenu(pid, clock, 0);
  if (!Check("colour dialog opens again", dlg != nullptr, "no dialog")) return 1;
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

  dlg = OpenDialogFromMenu(pid, clock, 0);
  if (dlg) {
    Check("colour dialog opens with the last chosen colour", ColorShown(dlg) == L"0,200,0",
          "shows " + Utf8(ColorShown(dlg)));
    PressButton(dlg, IDCANCEL);
    WaitGone(dlg);
  }

  // Picture dialog: the filter list, then a valid bitmap typed by its full path.
  dlg = OpenDialogFromMenu(pid, clock, 1);
  if (!Check("background opens the picture dialog", dlg != nullptr, "no dialog")) return 1;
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
  Check("no box after a valid picture", WaitBox(pid, L"Velmora", 0) == nullptr);
  Check("hands keep turning over the new picture", HandsMove(clock),
        "the face did not change in 5 s");
  CaptureFace(clock, out + L"\\picture.ppm", out + L"\\picture.txt");

  // An icon: the dialog offers it, the reader refuses it; the face stays.
  dlg = OpenDialogFromMenu(pid, clock, 1);
  if (!Check("picture dialog opens again", dlg != nullptr, "no dialog")) return 1;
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
  dlg = OpenDialogFromMenu(pid, clock, 1);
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
  if (menu) ChooseMenuItem(pid, menu, 2);
  box = WaitBox(pid, L"Velmora");
  if (Check("About opens a box captioned \"Velmora\"", box != nullptr, "no box")) {
    const BoxView v = ReadBox(box);
    Check("About box: no icon, one OK button, names the program",
          !v.has_icon && v.buttons.size() == 1 && v.text.find(L"Velmora") != std::wstring::npos,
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
  if (menu) ChooseMenuItem(pid, menu, 4);
  const auto code = clock_proc.WaitExit();
  Check("Exit after the dialogs ends with exit code 0", code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  return 0;
}

int Usage() {
  std::fprintf(stderr,
               "usage: velmora_driver session|close|missing|notbitmap|compare|dialogs ...\n");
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
  } else if (mode == "compare" && argc >= 5) {
    std::vector<std::wstring> faces;
    for (int i = 4; i < argc; ++i) faces.push_back(arg(i));
    Compare(arg(2), arg(3), faces);
  } else {
    return Usage();
  }
  if (g_passed + g_failed == 0) return 100;
  return std::min(g_failed, 100);
}
