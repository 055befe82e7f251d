#include "tests/wine/real_input.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/wine/driver_basics.h"

namespace velmora_driver {

namespace {

// Runs `command` through the host's shell and waits for it; its standard output goes
// to `out` when given. An error text, empty on success.
std::string RunOnHost(const std::string& command, std::string* out) {
  // Wine starts a Unix executable named by its drive path like a Windows one, but
  // Trap: the process handle it returns for one never signals its end. The shell
  // leaves the status in a file instead, which the driver waits for.
  static int count = 0;
  const std::string marker = Fmt("/tmp/velmora-host-%lu-%d", GetCurrentProcessId(), ++count);
  auto win_path = [](const std::string& unix_path) {
    std::wstring w = L"Z:" + Wide(unix_path);
    std::replace(w.begin(), w.end(), L'/', L'\\');
    return w;
  };
  const std::wstring marker_win = win_path(marker);
  const std::wstring output_win = win_path(marker + ".out");
  DeleteFileW(marker_win.c_str());
  std::wstring cmd = Wide("sh -c \"" + command + " >" + marker + ".out; echo $? >" + marker +
                          ".part && mv " + marker + ".part " + marker + "\"");
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(L"Z:\\bin\\sh", cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return Fmt("cannot start the host's shell (error %lu)", GetLastError());
  }
  if (pi.hThread) CloseHandle(pi.hThread);
  if (pi.hProcess) CloseHandle(pi.hProcess);
  auto read_file = [](const std::wstring& path, std::string& text) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    char buf[256];
    DWORD got = 0;
    text.clear();
    while (ReadFile(f, buf, sizeof buf, &got, nullptr) && got > 0) text.append(buf, got);
    CloseHandle(f);
    return true;
  };
  std::string status;
  const bool ended = WaitFor([&] { return read_file(marker_win, status); });
  if (ended && out != nullptr) read_file(output_win, *out);
  DeleteFileW(marker_win.c_str());
  DeleteFileW(output_win.c_str());
  if (!ended) return command + ": no end within 20 s";
  while (!status.empty() && (status.back() == '\n' || status.back() == '\r')) status.pop_back();
  return status == "0" ? std::string() : command + ": exit status " + status;
}

}  // namespace

std::string Xdotool(const std::string& args) {
  return RunOnHost("xdotool " + args, nullptr);
}

std::optional<unsigned long> XInputFocus() {
  std::string out;
  if (!RunOnHost("xdotool getwindowfocus", &out).empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long id = std::strtoul(out.c_str(), &end, 10);
  if (end == out.c_str()) return std::nullopt;
  return id;
}

std::optional<std::string> XProperties(unsigned long id, const std::string& properties) {
  std::string out;
  if (!RunOnHost(Fmt("xprop -id %lu ", id) + properties, &out).empty()) return std::nullopt;
  return out;
}

std::optional<POINT> XWindowPlace(unsigned long id) {
  std::string out;
  if (!RunOnHost(Fmt("xwininfo -id %lu", id), &out).empty()) return std::nullopt;
  const auto field = [&](const char* name) -> std::optional<long> {
    const auto at = out.find(name);
    if (at == std::string::npos) return std::nullopt;
    return std::strtol(out.c_str() + at + std::strlen(name), nullptr, 10);
  };
  const auto x = field("Absolute upper-left X:");
  const auto y = field("Absolute upper-left Y:");
  if (!x || !y) return std::nullopt;
  return POINT{*x, *y};
}

std::optional<std::vector<unsigned long>> VisibleXWindowsNamed(const std::string& name) {
  std::string out;
  // xdotool exits 1 when it finds none: the output tells.
  // Braced, so the output of the search, not of `true`, is what is kept.
  if (!RunOnHost("{ xdotool search --onlyvisible --name '^" + name + "$'; true; }", &out).empty()) {
    return std::nullopt;
  }
  std::vector<unsigned long> ids;
  const char* p = out.c_str();
  for (;;) {
    char* end = nullptr;
    const unsigned long id = std::strtoul(p, &end, 10);
    if (end == p) break;
    ids.push_back(id);
    p = end;
  }
  return ids;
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
