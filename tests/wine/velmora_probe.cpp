// velmora_probe.dll: read a popup menu's items from inside the process that owns it.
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

#include "tests/wine/probe_shared.h"

namespace {

void Answer() {
  wchar_t name[64];
  wsprintfW(name, L"velmora_probe_%lu", GetCurrentProcessId());
  HANDLE mapping = OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, name);
  if (!mapping) return;
  auto* shared = static_cast<velmora_probe::Shared*>(
      MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(velmora_probe::Shared)));
  if (shared) {
    HMENU menu = reinterpret_cast<HMENU>(static_cast<UINT_PTR>(shared->menu));
    int n = GetMenuItemCount(menu);
    shared->count = n;
    if (n > velmora_probe::kMaxItems) n = velmora_probe::kMaxItems;
    for (int i = 0; i < n; ++i) {
      GetMenuStringW(menu, static_cast<UINT>(i), shared->text[i], velmora_probe::kMaxText,
                     MF_BYPOSITION);
      shared->ids[i] = GetMenuItemID(menu, i);
    }
    shared->answered = 1;
    UnmapViewOfFile(shared);
  }
  CloseHandle(mapping);
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  Answer();
  return FALSE;  // unload again at once
}
