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
          v.states.push_back(s.states[i]);
          v.rects.push_back(RECT{s.rects[i][0], s.rects[i][1], s.rects[i][2], s.rects[i][3]});
        }
      });
  return v;
}

MenuView ReadMenu(DWORD pid, HWND menu_window) {
  const TOwnedHandle process(OpenProcess(PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                             PROCESS_VM_OPERATION | PROCESS_VM_READ |
                                             PROCESS_VM_WRITE | SYNCHRONIZE,
                                         FALSE, pid));
  if (!process) {
    MenuView v;
    v.error = Fmt("cannot open the clock's process %lu (error %lu)", pid, GetLastError());
    return v;
  }
  return ReadMenu(process.Get(), pid, menu_window);
}

std::optional<std::size_t> MenuView::Find(const std::wstring& caption) const {
  const auto at = std::find(items.begin(), items.end(), caption);
  if (at == items.end()) return std::nullopt;
  return static_cast<std::size_t>(at - items.begin());
}

std::string MenuView::Listed() const {
  std::string out;
  for (const auto& t : items) out += (out.empty() ? "" : ", ") + Escaped(t);
  return out.empty() ? std::string("none") : out;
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

namespace {

enum class Choice { kChosen, kMenuGone, kNoItem };

// One try on one menu: reads its items, then posts the keys that land on `caption`.
Choice ChooseOnce(DWORD pid, HWND menu, const std::wstring& caption) {
  // The keys go to a menu whose loop runs: a message sent to the menu returns only from
  // there.
  DWORD_PTR handled = 0;
  if (SendMessageTimeoutW(menu, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &handled) == 0 ||
      !IsWindowVisible(menu)) {
    return Choice::kMenuGone;
  }
  const MenuView view = ReadMenu(pid, menu);
  if (!view.error.empty()) {
    if (FindMenuWindow(pid) != menu) return Choice::kMenuGone;
    Check("the open menu's items can be read", false, view.error);
    CloseMenuWithEscape(pid, menu);
    return Choice::kNoItem;
  }
  const std::optional<std::size_t> at = view.Find(caption);
  if (!at) {
    Check("the menu has the item " + Escaped(caption), false, "items: " + view.Listed());
    CloseMenuWithEscape(pid, menu);
    return Choice::kNoItem;
  }
  int downs = 0;
  for (std::size_t i = 0; i <= *at; ++i) {
    if ((view.states[i] & MF_SEPARATOR) == 0) ++downs;
  }
  for (int i = 0; i < downs; ++i) PostKey(menu, VK_DOWN);
  PostKey(menu, VK_RETURN);
  WaitFor([&] { return FindMenuWindow(pid) == nullptr; });
  return Choice::kChosen;
}

// Trap: a menu that lost the foreground as it opened is closed, and the clock opens it
// again after the double-click time; keys posted to the first are lost.
Choice Choose(DWORD pid, HWND menu, const std::wstring& caption) {
  for (int tries = 0; tries < 2 && menu != nullptr; ++tries) {
    const Choice c = ChooseOnce(pid, menu, caption);
    if (c != Choice::kMenuGone) return c;
    menu = nullptr;
    if (tries == 0)
      Retried("the menu for " + Escaped(caption) +
              " closed before its loop ran: waited for it to come back");
    WaitFor([&] { return (menu = FindMenuWindow(pid)) != nullptr; }, GetDoubleClickTime() + 2000);
  }
  return Choice::kMenuGone;
}

}  // namespace

bool ChooseMenuItem(DWORD pid, HWND menu, const std::wstring& caption) {
  return Choose(pid, menu, caption) == Choice::kChosen && FindMenuWindow(pid) == nullptr;
}

bool ChooseMenuItemUntil(DWORD pid, HWND menu, const std::wstring& caption,
                         const std::function<bool()>& done, DWORD timeout_ms) {
  for (int opening = 0; opening < 3 && menu != nullptr; ++opening) {
    if (Choose(pid, menu, caption) == Choice::kNoItem) return false;
    HWND again = nullptr;
    if (WaitFor([&] { return done() || (again = FindMenuWindow(pid)) != nullptr; }, timeout_ms) &&
        again == nullptr) {
      return true;
    }
    if (again != nullptr)
      Retried("the menu came back after " + Escaped(caption) + " was chosen: chosen again");
    menu = again;
  }
  return done();
}

std::optional<RECT> MenuItemRect(DWORD pid, HWND menu, const std::wstring& caption) {
  const MenuView view = ReadMenu(pid, menu);
  if (!view.error.empty()) {
    Check("the open menu's items can be read", false, view.error);
    return std::nullopt;
  }
  const std::optional<std::size_t> at = view.Find(caption);
  if (!at) {
    Check("the menu has the item " + Escaped(caption), false, "items: " + view.Listed());
    return std::nullopt;
  }
  const RECT r = view.rects[*at];
  if (IsRectEmpty(&r)) {
    Check("the menu places the item " + Escaped(caption), false, "GetMenuItemRect gave no place");
    return std::nullopt;
  }
  return r;
}

}  // namespace velmora_driver
