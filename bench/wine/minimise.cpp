// minimise.exe <program.exe>: minimises every visible top-level window of that program
// in this prefix (owned ones too: the clock's face has a hidden owner), as a click on a
// minimise button would (WM_SYSCOMMAND SC_MINIMIZE): the clock then hides in its tray,
// a bare window is iconified (Wine, managing no window, shrinks it to a caption at the
// foot of the screen). The idle benchmark (bench/idle-wine.sh) runs it for its "hidden"
// phase; prints how many windows it asked.
#ifndef UNICODE
#define UNICODE
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring ImageName(DWORD pid) {
  std::wstring name;
  HANDLE p = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (p == nullptr) return name;
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (QueryFullProcessImageNameW(p, 0, path, &size)) {
    const wchar_t* base = std::wcsrchr(path, L'\\');
    name = base != nullptr ? base + 1 : path;
  }
  CloseHandle(p);
  return name;
}

struct Search {
  const wchar_t* program;
  int asked;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimise.exe <program.exe>\n");
    return 2;
  }
  Search search{argv[1], 0};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (!IsWindowVisible(w)) return TRUE;
        if (_wcsicmp(ImageName(pid).c_str(), s->program) != 0) return TRUE;
        PostMessageW(w, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        ++s->asked;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  std::printf("%d\n", search.asked);
  return search.asked > 0 ? 0 : 1;
}
