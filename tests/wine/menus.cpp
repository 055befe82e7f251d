#include "tests/wine/menus.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/win32/owned_handle.h"
#include "tests/wine/clock_process.h"
#include "tests/wine/probe_shared.h"
#include "tests/wine/real_input.h"

namespace velmora_driver {

std::wstring ProbePath() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring p = self;
  return p.substr(0, p.find_last_of(L"\\/") + 1) + L"velmora_probe.dll";
}

namespace {

using velmora::win32::TMappedView;
using velmora::win32::TOwnedHandle;

// Loads the probe into the clock with the request `ask` writes into the shared section,
// then hands the answer to `read`. Returns an error text, empty on success.
std::string RunProbe(HANDLE process, DWORD pid,
                     const std::function<void(velmora_probe::Shared&)>& ask,
                     const std::function<void(const velmora_probe::Shared&)>& read) {
  const std::wstring name = L"velmora_probe_" + std::to_wstring(pid);
  const TOwnedHandle mapping(CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                                sizeof(velmora_probe::Shared), name.c_str()));
  const TMappedView view(mapping ? MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0,
                                                 sizeof(velmora_probe::Shared))
                                 : nullptr);
  auto* shared = static_cast<velmora_probe::Shared*>(view.Get());
  if (!shared) return "cannot create the shared section";
  std::memset(shared, 0, sizeof *shared);
  ask(*shared);

  const std::wstring dll = ProbePath();
  const SIZE_T bytes = (dll.size() + 1) * sizeof(wchar_t);
  void* remote = VirtualAllocEx(process, nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  auto* load = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "LoadLibraryW")));
  TOwnedHandle thread;
  if (remote && WriteProcessMemory(process, remote, dll.c_str(), bytes, nullptr)) {
    thread.Reset(CreateRemoteThread(process, nullptr, 0, load, remote, 0, nullptr));
  }
  if (thread) WaitForSingleObject(thread.Get(), 10000);
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  std::string error;
  if (!thread) {
    error = Fmt("cannot load the probe into the clock (error %lu)", GetLastError());
  } else if (!shared->answered) {
    error = "the probe did not answer (" + Utf8(dll) + ")";
  } else {
    read(*shared);
  }
  return error;
}

}  // namespace

MenuView ReadMenu(HANDLE process, DWORD pid, HWND menu_window) {
  MenuView v;
  DWORD_PTR result = 0;
  SendMessageTimeoutW(menu_window, MN_GETHMENU, 0, 0, SMTO_ABORTIFHUNG, 5000, &result);
  v.menu = reinterpret_cast<HMENU>(result);
  if (!v.menu) {
    v.error = "MN_GETHMENU gave no menu";
    return v;
  }
  v.error = RunProbe(
      process, pid, [&](velmora_probe::Shared& s) { s.menu = reinterpret_cast<UINT_PTR>(v.menu); },
      [&](const velmora_probe::Shared& s) {
        for (int i = 0; i < std::min(s.count, velmora_probe::kMaxItems); ++i) {
          std::wstring text(s.text[i], s.text[i] + velmora_probe::kMaxText);
          text.resize(std::wcslen(text.c_str()));
          v.items.push_back(text);
          v.ids.push_back(s.ids[i]);
        }
      });
  return v;
}

std::string RefuseTimers(HANDLE process, DWORD pid, int count) {
  return RunProbe(
      process, pid, [&](velmora_probe::Shared& s) { s.fail_timers = count; },
      [](const velmora_probe::Shared&) {});
}

bool WaitFocusSettled() {
  return WaitFor(
      [] {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
        HWND foreground = GetForegroundWindow();
        // A hidden window (the clock's application window after a box) never has the
        // X focus, nor has Wine's own tray window, which a click on the icon makes the
        // foreground: nothing on the X side to agree with.
        const bool shown = foreground != nullptr && IsWindowVisible(foreground) &&
                           ClassOf(foreground) != L"__winex11_standalone_tray";
        const auto want = reinterpret_cast<std::uintptr_t>(
            shown ? GetPropW(foreground, L"__wine_x11_whole_window") : nullptr);
        if (want == 0) return true;
        const std::optional<unsigned long> have = XInputFocus();
        return have && *have == want;
      },
      5000);
}

HWND OpenTrayMenu(DWORD pid, HWND clock) {
  // Trap: the menu opens at the pointer, and a pointer left by an earlier real click (or
  // one the display scale puts inside the menu) selects the item under it as the menu
  // maps; the keys that choose by position then land one item further. At the screen's
  // corner the pointer is on the menu's edge, over no item.
  SetCursorPos(0, 0);
  // A dialog of the clock is hidden before its loop ends and the clock is enabled
  // again; a press in between is handled inside that loop, and its menu closes as the
  // clock is activated again. A user's hand is never that quick: wait until the clock
  // is enabled and its thread has handled what came before.
  WaitFor([&] { return IsWindowEnabled(clock) != FALSE; }, 10000);
  if (!WaitFocusSettled()) {
    std::printf("NOTE the X focus did not come to Wine's foreground window (%s) within 5 s\n",
                WindowList({GetForegroundWindow()}).c_str());
    std::fflush(stdout);
  }
  DWORD_PTR handled = 0;
  SendMessageTimeoutW(clock, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &handled);
  PostTray(clock, WM_LBUTTONDOWN);
  HWND menu = nullptr;
  WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; });
  return menu;
}

bool CloseMenuWithEscape(DWORD pid, HWND menu) {
  PostKey(menu, VK_ESCAPE);
  return WaitFor([&] { return FindMenuWindow(pid) == nullptr; });
}

bool ChooseMenuItem(DWORD pid, HWND menu, int index) {
  // The keys go to a menu whose loop runs: a message sent to the menu returns only from
  // there. Trap: a menu that lost the foreground as it opened is closed, and the clock
  // opens it again after the double-click time; keys posted to the first are lost.
  for (int tries = 0; tries < 2 && menu != nullptr; ++tries) {
    DWORD_PTR handled = 0;
    if (SendMessageTimeoutW(menu, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &handled) != 0 &&
        IsWindowVisible(menu)) {
      for (int i = 0; i <= index; ++i) PostKey(menu, VK_DOWN);
      PostKey(menu, VK_RETURN);
      return WaitFor([&] { return FindMenuWindow(pid) == nullptr; });
    }
    menu = nullptr;
    if (tries == 0)
      Retried(Fmt("the menu for item %d closed before its loop ran: waited for it to come back",
                  index));
    WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; }, GetDoubleClickTime() + 2000);
  }
  return FindMenuWindow(pid) == nullptr;
}

bool ChooseMenuItemUntil(DWORD pid, HWND menu, int index, const std::function<bool()>& done,
                         DWORD timeout_ms) {
  for (int opening = 0; opening < 3 && menu != nullptr; ++opening) {
    ChooseMenuItem(pid, menu, index);
    HWND again = nullptr;
    if (WaitFor([&] { return done() || (again = FindMenuWindow(pid)) != nullptr; }, timeout_ms) &&
        again == nullptr) {
      return true;
    }
    if (again != nullptr)
      Retried(Fmt("the menu came back after item %d was chosen: chosen again", index));
    menu = again;
  }
  return done();
}

}  // namespace velmora_driver
