// velmora_probe.dll: read a popup menu's items from inside the process that owns it,
// or make the clock's timer requests fail for a while.
//
// Under Wine a menu handle can only be read by its own process: GetMenuItemCount and
// GetMenuStringW on another process's menu fail. The driver therefore has the clock load
// this DLL with a remote LoadLibraryW. DllMain answers the request waiting in the shared
// section "velmora_probe_<pid>" and then refuses to stay loaded, so every request loads
// it afresh and nothing of it remains in the clock afterwards.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include "platform/win32/owned_handle.h"
#include "tests/wine/probe_shared.h"

namespace {

using velmora::win32::TMappedView;
using velmora::win32::TOwnedHandle;

using TSetTimer = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
TSetTimer g_real_set_timer = nullptr;
velmora_probe::Shared* g_failing = nullptr;

UINT_PTR WINAPI RefusingSetTimer(HWND hwnd, UINT_PTR id, UINT ms, TIMERPROC proc) {
  auto* left = reinterpret_cast<volatile LONG*>(&g_failing->fail_timers);
  if (*left > 0) {
    InterlockedDecrement(left);
    InterlockedIncrement(reinterpret_cast<volatile LONG*>(&g_failing->refused));
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  return g_real_set_timer(hwnd, id, ms, proc);
}

// Points the clock's import of user32's SetTimer at RefusingSetTimer.
bool PatchSetTimer() {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  auto* imp = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress);
  for (; dir.VirtualAddress != 0 && imp->Name != 0; ++imp) {
    if (lstrcmpiA(reinterpret_cast<const char*>(base + imp->Name), "user32.dll") != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + imp->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by =
          reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (lstrcmpA(reinterpret_cast<const char*>(by->Name), "SetTimer") != 0) continue;
      DWORD old = 0;
      if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &old)) {
        return false;
      }
      g_real_set_timer = reinterpret_cast<TSetTimer>(slots->u1.Function);
      slots->u1.Function = reinterpret_cast<ULONG_PTR>(&RefusingSetTimer);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, old, &old);
      return true;
    }
  }
  return false;
}

void ReadMenuItems(velmora_probe::Shared* shared) {
  HMENU menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(shared->menu));
  int n = GetMenuItemCount(menu);
  shared->count = n;
  if (n > velmora_probe::kMaxItems) n = velmora_probe::kMaxItems;
  for (int i = 0; i < n; ++i) {
    GetMenuStringW(menu, static_cast<UINT>(i), shared->text[i], velmora_probe::kMaxText,
                   MF_BYPOSITION);
    shared->ids[i] = GetMenuItemID(menu, i);
    shared->states[i] = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    // With no window given, the popup's own window places the item.
    RECT r{};
    if (GetMenuItemRect(nullptr, menu, static_cast<UINT>(i), &r)) {
      shared->rects[i][0] = r.left;
      shared->rects[i][1] = r.top;
      shared->rects[i][2] = r.right;
      shared->rects[i][3] = r.bottom;
    }
  }
}

// True when the probe must stay loaded.
bool Answer() {
  wchar_t name[64];
  wsprintfW(name, L"velmora_probe_%lu", GetCurrentProcessId());
  const TOwnedHandle mapping(OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name));
  if (!mapping) return false;
  TMappedView view(
      MapViewOfFile(mapping.Get(), FILE_MAP_ALL_ACCESS, 0, 0, sizeof(velmora_probe::Shared)));
  auto* shared = static_cast<velmora_probe::Shared*>(view.Get());
  if (shared && shared->fail_timers > 0) {
    g_failing = shared;
    if (PatchSetTimer()) {
      // The view stays mapped for the stub, for as long as the clock runs.
      view.Release();
      shared->answered = 1;
      return true;
    }
    g_failing = nullptr;
    shared->answered = 0;
  } else if (shared) {
    ReadMenuItems(shared);
    shared->answered = 1;
  }
  return false;
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  // Unloads again at once, unless it now stands in for SetTimer.
  return Answer() ? TRUE : FALSE;
}
