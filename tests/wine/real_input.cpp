#include "tests/wine/real_input.h"

#include <algorithm>
#include <vector>

#include "tests/wine/driver_basics.h"

namespace velmora_driver {

std::string Xdotool(const std::string& args) {
  // Wine starts a Unix executable named by its drive path like a Windows one, but
  // Trap: the process handle it returns for one never signals its end. The shell
  // leaves the status in a file instead, which the driver waits for.
  static int count = 0;
  const std::string marker = Fmt("/tmp/velmora-xdotool-%lu-%d", GetCurrentProcessId(), ++count);
  std::wstring marker_win = L"Z:" + Wide(marker);
  std::replace(marker_win.begin(), marker_win.end(), L'/', L'\\');
  DeleteFileW(marker_win.c_str());
  std::wstring cmd = Wide("sh -c \"xdotool " + args + "; echo $? >" + marker + ".part && mv " +
                          marker + ".part " + marker + "\"");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return Fmt("cannot start xdotool (error %lu)", GetLastError());
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  std::string status;
  const bool ended = WaitFor([&] {
    HANDLE f = CreateFileW(marker_win.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buf[16]{};
    DWORD got = 0;
    ReadFile(f, buf, sizeof buf - 1, &got, nullptr);
    CloseHandle(f);
    status.assign(buf, got);
    return true;
  });
  DeleteFileW(marker_win.c_str());
  if (!ended) return "xdotool " + args + ": no end within 20 s";
  while (!status.empty() && (status.back() == '\n' || status.back() == '\r')) status.pop_back();
  return status == "0" ? std::string() : "xdotool " + args + ": exit status " + status;
}

std::optional<POINT> TrayIconPoint() {
  HWND tray = FindWindowW(nullptr, L"Wine System Tray");
  if (tray == nullptr) return std::nullopt;
  // Without a window manager only the client area shows; the clock's is the only
  // icon: the first square slot of the strip.
  RECT r{};
  GetClientRect(tray, &r);
  POINT origin{0, 0};
  ClientToScreen(tray, &origin);
  const LONG side = r.bottom - r.top;
  return POINT{origin.x + side / 2, origin.y + side / 2};
}

}  // namespace velmora_driver
