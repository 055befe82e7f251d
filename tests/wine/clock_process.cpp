/*
 * Drives the clock from outside, through its process, window messages and tray icon. A case starts
 * the clock, uses the window found for the posts, and closes it last; failures to start or to show
 * a window are reported here.
 */
#include "tests/wine/clock_process.h"

namespace velmora_driver {

bool TrayIconPresent(HWND owner) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = owner;
  nid.uID = static_cast<UINT>(kTrayIconId);
  nid.uFlags = 0;
  return Shell_NotifyIconW(NIM_MODIFY, &nid) != FALSE;
}

void PostTray(HWND clock, UINT event, POINT anchor) {
  PostMessageW(clock, kTrayCallback, MAKEWPARAM(anchor.x, anchor.y),
               MAKELPARAM(event, kTrayIconId));
}

void PostKey(HWND w, UINT vk) {
  PostMessageW(w, WM_KEYDOWN, vk, 1);
  // Bits 30 and 31 mark a key that was down and is now released; the low 1 is the repeat count.
  PostMessageW(w, WM_KEYUP, vk, static_cast<LPARAM>(0xC0000001u));
}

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
    // The process may still be running here; it stays with `p`, whose destructor ends it.
    return std::nullopt;
  }
  return s;
}

bool CloseExpectingZero(ClockProcess& p, HWND clock, const std::string& check) {
  PostMessageW(clock, WM_CLOSE, 0, 0);
  const auto code = p.WaitExit();
  Check(check, code == 0u,
        code ? Fmt("exit code %lu", *code) : std::string("still running after 20 s"));
  return code.has_value();
}

}  // namespace velmora_driver
