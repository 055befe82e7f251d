// velmora_package_check: the Windows side of scripts/test-package.sh, which installs
// and unpacks the release packages under Wine. Each check prints one line, "PASS name"
// or "FAIL name: why"; the exit code is the number of failures.
//
// Usage (paths may be Windows paths or, under Wine, Unix paths):
//   velmora_package_check start <name> <velmora.exe> <working folder>
//       Starts the clock as a shortcut does and checks that it shows its picture with
//       no error box; leaves it running and prints "pid=N".
//   velmora_package_check ended <name> <pid>
//       Checks that the clock started as <pid> has ended and no clock window is left.
//   velmora_package_check folderpage <name> <setup.exe> <folder>
//       Starts the setup, goes on to its folder page and checks that the folder field
//       reads <folder> exactly; then ends the setup, having installed nothing.
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"
#include "tests/wine/driver_basics.h"
#include "tests/wine/observer.h"
#include "tests/wine/process_windows.h"
#include "tests/wine/screen.h"

namespace {

using namespace velmora_driver;
using velmora::win32::TOwnedHandle;

// The clock's window class (platform/win32/win32_platform.h); the installer looks for
// it by the same name.
constexpr wchar_t kClockClass[] = L"VelmoraClock";
constexpr wchar_t kBoxClass[] = L"#32770";
// A face drawn without its picture is white with blue dots and black hands; the
// default picture alone brings far more colours than this.
constexpr size_t kMinPictureColours = 64;

// The first top-level window of `cls`, of process `pid` (0: of any process).
HWND FindTopLevel(DWORD pid, const wchar_t* cls, bool visible_only) {
  struct Search {
    DWORD pid;
    const wchar_t* cls;
    bool visible_only;
    HWND found;
  } search{pid, cls, visible_only, nullptr};
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if ((s->pid != 0 && owner != s->pid) || (s->visible_only && !IsWindowVisible(w)) ||
            ClassOf(w) != s->cls) {
          return TRUE;
        }
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The text of a message box: its static controls, joined.
std::string BoxText(HWND box) {
  std::wstring text = TextOf(box) + L":";
  for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == L"Static" && !TextOf(c).empty()) text += L" " + TextOf(c);
  }
  return Utf8(text);
}

// Distinct colours in the clock's client area as the screen shows it (the clock is
// topmost, so nothing covers it).
size_t FaceColours(HWND clock) {
  const std::optional<Image> shown = CaptureClient(clock);
  if (!shown) return 0;
  return std::set<std::uint32_t>(shown->px.begin(), shown->px.end()).size();
}

int Start(const std::string& name, const std::wstring& exe, const std::wstring& dir) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESHOWWINDOW;
  si.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + exe + L"\"";
  if (!Check(name + ": the clock starts",
             CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr,
                            dir.c_str(), &si, &pi) != FALSE,
             "CreateProcess failed with error " + std::to_string(GetLastError()))) {
    return 1;
  }
  CloseHandle(pi.hThread);
  const TOwnedHandle process(pi.hProcess);
  std::printf("pid=%lu\n", pi.dwProcessId);

  // A picture that fails to load puts up its box before the window first shows.
  HWND clock = nullptr, box = nullptr;
  WaitFor([&] {
    box = FindTopLevel(pi.dwProcessId, kBoxClass, true);
    clock = FindTopLevel(pi.dwProcessId, kClockClass, true);
    return box || clock || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
  });
  if (!box) box = FindTopLevel(pi.dwProcessId, kBoxClass, true);
  Check(name + ": no error box", box == nullptr, box ? "box " + BoxText(box) : std::string());
  Check(name + ": the clock's window shows", clock != nullptr,
        WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0 ? "the process ended"
                                                             : "no visible window within 20 s");
  if (clock) {
    // The first paint lands just after the window shows.
    size_t colours = 0;
    WaitFor([&] { return (colours = FaceColours(clock)) >= kMinPictureColours; }, 5000);
    Check(name + ": the face shows the picture", colours >= kMinPictureColours,
          colours > 0 ? std::to_string(colours) + " colours on the face"
                      : "no capture: " + CaptureError());
  }
  return g_failed;
}

// Whether process `pid` still runs velmora.exe: a pid can be handed out again once its
// process is gone, so the image name decides.
bool ClockRuns(DWORD pid) {
  const TOwnedHandle h(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
  if (!h) return false;
  bool runs = false;
  if (WaitForSingleObject(h.Get(), 0) == WAIT_TIMEOUT) {
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (QueryFullProcessImageNameW(h.Get(), 0, image, &size)) {
      std::wstring path(image, size);
      std::transform(path.begin(), path.end(), path.begin(), ::towlower);
      runs = path.size() >= 11 && path.compare(path.size() - 11, 11, L"velmora.exe") == 0;
    } else {
      runs = true;
    }
  }
  return runs;
}

// Checked at once: whoever had to close the clock must have waited for it.
int Ended(const std::string& name, DWORD pid) {
  Check(name + ": the clock's process has ended", !ClockRuns(pid),
        "process " + std::to_string(pid) + " still runs");
  Check(name + ": no clock window is left", FindTopLevel(0, kClockClass, false) == nullptr,
        "a window of class VelmoraClock exists");
  return g_failed;
}

// The installer's pages: each is a child dialog of the wizard, the folder page's field
// has NSIS's control id 1019 and the wizard's Next (and "I Agree") button id 1.
constexpr int kFolderFieldId = 1019;
constexpr int kNextButtonId = 1;

HWND VisibleDescendant(HWND parent, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  EnumChildWindows(
      parent,
      [](HWND w, LPARAM lp) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lp);
        if (GetDlgCtrlID(w) != s->id || !IsWindowVisible(w)) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The wizard's current page: its visible child dialog.
HWND CurrentPage(HWND wizard) {
  for (HWND c = GetWindow(wizard, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    if (ClassOf(c) == kBoxClass && IsWindowVisible(c)) return c;
  }
  return nullptr;
}

int FolderPage(const std::string& name, const std::wstring& setup, const std::wstring& folder) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::wstring cmd = L"\"" + setup + L"\"";
  if (!Check(name + ": the setup starts",
             CreateProcessW(setup.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &pi) != FALSE,
             "CreateProcess failed with error " + std::to_string(GetLastError()))) {
    return 1;
  }
  CloseHandle(pi.hThread);
  HWND wizard = nullptr;
  WaitFor([&] { return (wizard = FindTopLevel(pi.dwProcessId, kBoxClass, true)) != nullptr; });
  HWND field = nullptr;
  // Welcome, licence and components come first; a page that does not change after
  // Next would show up as no folder field.
  for (int page = 0; wizard && page < 6; ++page) {
    if ((field = VisibleDescendant(wizard, kFolderFieldId)) != nullptr) break;
    HWND shown = CurrentPage(wizard);
    HWND next = GetDlgItem(wizard, kNextButtonId);
    if (!next) break;
    SendMessageW(next, BM_CLICK, 0, 0);
    WaitFor([&] {
      return VisibleDescendant(wizard, kFolderFieldId) != nullptr || CurrentPage(wizard) != shown;
    });
  }
  if (Check(name + ": the setup reaches its folder page", field != nullptr,
            wizard ? "no folder field after six pages" : "no setup window within 20 s")) {
    const std::wstring text = TextOf(field);
    Check(name + ": the folder field reads the folder", text == folder,
          "reads \"" + Utf8(text) + "\", expected \"" + Utf8(folder) + "\"");
  }
  TerminateProcess(pi.hProcess, 1);
  WaitForSingleObject(pi.hProcess, 5000);
  CloseHandle(pi.hProcess);
  return g_failed;
}

int Usage() {
  std::fprintf(stderr,
               "usage: velmora_package_check start <name> <velmora.exe> <folder>\n"
               "       velmora_package_check ended <name> <pid>\n"
               "       velmora_package_check folderpage <name> <setup.exe> <folder>\n");
  return 100;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  if (mode == "start" && argc == 5)
    return std::min(Start(argv[2], WinPath(argv[3]), WinPath(argv[4])), 100);
  if (mode == "ended" && argc == 4) {
    return std::min(Ended(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10))), 100);
  }
  if (mode == "folderpage" && argc == 5)
    return std::min(FolderPage(argv[2], WinPath(argv[3]), WinPath(argv[4])), 100);
  return Usage();
}
