/*
 * Finds and describes another process's windows from its process id. TopLevelWindows is the base:
 * the finders filter its list by class, style, caption or size, and return null or an empty list
 * when nothing fits. Each call enumerates afresh, so callers can poll them, and a returned handle
 * may already be dead when it is used.
 */
#include "tests/wine/process_windows.h"

namespace velmora_driver {

DWORD WindowPid(HWND w) {
  // Stays 0 when the window no longer exists, so a window that vanishes during an enumeration
  // matches no real process.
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
  // A timeout or a vanished window gives the same empty text as a window without a caption.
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
        // TRUE keeps the enumeration going; FALSE would stop it at this window.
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

HWND FindClockWindow(DWORD pid) {
  for (HWND w : TopLevelWindows(pid, false)) {
    const LONG style = GetWindowLongW(w, GWL_STYLE);
    // WS_CAPTION is two bits, so both must be set: a plain border alone has one of them. Dialogs
    // are excluded because some boxes carry the same caption. Hidden windows are searched too, so
    // the clock is found before it is shown.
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

std::vector<HWND> SeenWindows(DWORD pid) {
  std::vector<HWND> seen;
  for (HWND w : TopLevelWindows(pid, true)) {
    RECT r{};
    GetWindowRect(w, &r);
    // Leaves out windows that count as visible but have no area.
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
  // #32768 is the system's class for popup menus, #32770 the one for dialogs.
  return FindVisible(pid, L"#32768");
}

HWND FindBox(DWORD pid) {
  return FindVisible(pid, L"#32770");
}

}  // namespace velmora_driver
