// velmora_backend_tests.exe: checks of the Win32 backend's pieces in this process, run
// under Wine by scripts/test-wine.sh. Prints PASS and FAIL lines like the driver.
// The backend's way in to the Windows API first: it undoes macros that would rewrite
// the core's names.
#include "platform/win32/windows_api.h"

#include <psapi.h>
#include <wtsapi32.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/bitmap.h"
#include "core/error.h"
#include "core/icon_directory.h"
#include "core/picture_kind.h"
#include "platform/file_read.h"
#include "platform/win32/away_watch.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/preview_picture.h"
#include "platform/win32/tray.h"
#include "tests/wine/driver_basics.h"
#include "tests/wine/process_windows.h"

namespace {

// The size of the next allocation to refuse (0: none), so a test can make one chosen
// buffer fail to allocate.
std::atomic<std::size_t> g_refuse_size{0};

}  // namespace

void* operator new(std::size_t n) {
  std::size_t refuse = g_refuse_size.load();
  if (refuse != 0 && n == refuse && g_refuse_size.compare_exchange_strong(refuse, 0))
    throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using namespace velmora_driver;
using velmora::win32::TOwnedFile;
using velmora::win32::TPreviewPicture;

// The handles this process holds, where the system counts them (this Wine answers 0).
DWORD HandleCount() {
  DWORD n = 0;
  GetProcessHandleCount(GetCurrentProcess(), &n);
  return n;
}

// The number the next new handle gets: the lowest free slot of the process's table, so
// handles left open push it up.
std::uintptr_t NextHandleNumber() {
  const HANDLE h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(h);
  return reinterpret_cast<std::uintptr_t>(h);
}

// No handle of this process still holds the file: only then is it opened with no
// sharing at all.
bool NobodyHolds(const std::wstring& path) {
  const TOwnedFile file(
      CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  return static_cast<bool>(file);
}

// A picture whose head buffer cannot be allocated: the load fails with bad_alloc, and
// the file it opened is closed again, however often the user selects it.
void PreviewHeadRefused(const std::wstring& fixtures) {
  g_prefix = "preview, head buffer refused: ";
  // Trap: the preview takes a UTF-8 copy of the path first; a path of one character
  // less than the head would have that copy refused instead, before any file opens.
  const std::wstring name = fixtures + L"\\picture.bmp";
  const std::wstring path =
      name.size() + 1 == velmora::kPictureSniffBytes ? fixtures + L"\\.\\picture.bmp" : name;
  constexpr int kSelections = 200;
  TPreviewPicture preview;
  const DWORD before = HandleCount();
  const std::uintptr_t next_before = NextHandleNumber();
  int threw = 0;
  for (int i = 0; i < kSelections; ++i) {
    g_refuse_size = velmora::kPictureSniffBytes;
    try {
      preview.Load(path);
    } catch (const std::bad_alloc&) {
      ++threw;
    }
  }
  g_refuse_size = 0;
  const DWORD after = HandleCount();
  const std::uintptr_t next_after = NextHandleNumber();
  Check("every load ends in bad_alloc", threw == kSelections,
        Fmt("%d of %d threw", threw, kSelections));
  Check("the preview stays empty", preview.Empty());
  Check("the process holds no more handles than before", after == before,
        Fmt("%lu handles before, %lu after %d loads", before, after, kSelections));
  Check("the next new handle is numbered as before", next_after == next_before,
        Fmt("%#llx before, %#llx after", static_cast<unsigned long long>(next_before),
            static_cast<unsigned long long>(next_after)));
  Check("the file is held by no handle", NobodyHolds(path));
  preview.Load(path);
  Check("a load with memory to spare shows the picture",
        !preview.Empty() && preview.Width() > 0 && preview.Height() > 0,
        Fmt("%d x %d", preview.Width(), preview.Height()));
}

// Names that are no file: a console, the null device and a pipe. Each is refused at once
// with the clock's "Cannot open file" text and the picture kept; the pipe, which has a
// server waiting here, gets no client from the attempt.
void PictureDevicesRefused(const std::wstring& fixtures) {
  g_prefix = "picture from a device or pipe: ";
  velmora::TBitmap picture;
  velmora::LoadPictureFile(Utf8(fixtures + L"\\picture.bmp"), picture);
  const int width = picture.Width();
  const wchar_t* pipe_name = L"\\\\.\\pipe\\velmora-backend-test";
  const TOwnedFile server(CreateNamedPipeW(pipe_name, PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 0, 0, 0, nullptr));
  Check("a pipe server is waiting", static_cast<bool>(server));
  for (const char* name : {"CON", "NUL", "\\\\.\\pipe\\velmora-backend-test"}) {
    std::string text;
    try {
      velmora::LoadPictureFile(name, picture);
    } catch (const velmora::EVelmoraError& e) {
      text = e.Message();
    }
    Check(Fmt("%s is refused with \"Cannot open file\"", name),
          text.rfind("Cannot open file \"", 0) == 0, text.empty() ? "it loaded" : text.c_str());
    Check(Fmt("%s leaves the picture as it was", name), picture.Width() == width);
  }
  // Trap: ConnectNamedPipe on a non-blocking pipe says at once whether a client came.
  const BOOL connected = ConnectNamedPipe(server.Get(), nullptr);
  const DWORD error = GetLastError();
  Check("the pipe's server saw no client", !connected && error == ERROR_PIPE_LISTENING,
        Fmt("connected %d, error %lu", connected, error));
}

// Memory refused reads in the system's own words once the opener's piece has given
// them: a picture too large to ask for, as the clock's error box would show it.
void OutOfMemoryInSystemWords() {
  g_prefix = "out of memory: ";
  wchar_t* text = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, ERROR_NOT_ENOUGH_MEMORY, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = text != nullptr ? text : L"";
  if (text != nullptr) LocalFree(text);
  while (!reason.empty() && reason.back() <= L' ') reason.pop_back();
  Check("the system has words for it", !reason.empty());
  const std::string want = "System Error.  Code: 8.\r\n" + Utf8(reason);
  velmora::UseSystemOutOfMemoryReason();
  std::string got;
  try {
    velmora::TBitmap picture;
    picture.SetSize(1 << 30, 1 << 30);
  } catch (const velmora::EVelmoraError& e) {
    got = e.Message();
  }
  Check("a picture too large says what the system says", got == want,
        Fmt("\"%s\", not \"%s\"", got.c_str(), want.c_str()));
}

// A tray menu that something other than the user ends as it opens, with the
// foreground left with this program (as Wine does when a focus change arrives late),
// opens again; at most three times in all, so something that keeps ending it cannot
// keep it coming back. A menu the user closes (Escape) stays closed.
void TrayMenuEndedUnasked() {
  velmora::win32::TWin32Tray tray;
  HWND owner = CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"tray owner", WS_POPUP | WS_VISIBLE,
                               200, 200, 50, 50, nullptr, nullptr, nullptr, nullptr);
  tray.SetOwner(owner, nullptr);
  const struct {
    const char* what;
    int ended;  // openings ended by something other than the user
    int shown;  // openings expected
  } cases[] = {{"ended once, then closed with Escape", 1, 2},
               {"ended every time", 9, 3},
               {"closed with Escape at once", 0, 1}};
  for (const auto& c : cases) {
    g_prefix = std::string("tray menu ") + c.what + ": ";
    SetForegroundWindow(owner);
    std::atomic<bool> done{false};
    std::atomic<int> shown{0};
    // Each new menu window is one opening: the first `ended` are ended as Wine ends a
    // menu whose owner lost the focus (WM_CANCELMODE to the owner), the next by the
    // user's Escape.
    std::thread watcher([&] {
      HWND last = nullptr;
      WaitFor([&] {
        HWND menu = FindMenuWindow(GetCurrentProcessId());
        if (menu != nullptr && menu != last) {
          last = menu;
          if (++shown <= c.ended) {
            PostMessageW(owner, WM_CANCELMODE, 0, 0);
          } else {
            PostMessageW(menu, WM_KEYDOWN, VK_ESCAPE, 1);
          }
        }
        return done.load();
      });
    });
    tray.PopupMenu({"one", "two"}, velmora::TPoint{5, 5});
    done = true;
    watcher.join();
    Check("it opens as often as it should", shown.load() == c.shown,
          Fmt("%d openings", shown.load()));
    Check("no menu is left up", FindMenuWindow(GetCurrentProcessId()) == nullptr);
  }
  DestroyWindow(owner);
}

// The session's and the display's notices, in the order a user's day brings them: the
// clock is away while the session is locked or disconnected or the display is off, and
// back only once none of them holds. A dimmed display is still seen; a power setting
// that is not the display's, or a notice too short to hold its state, changes nothing.
void AwayNotices() {
  using velmora::win32::TAwayWatch;
  // GUID_CONSOLE_DISPLAY_STATE, and another power setting (GUID_ACDC_POWER_SOURCE).
  const GUID display = {
      0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};
  const GUID power_source = {
      0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};
  struct Step {
    const char* what;
    UINT msg;
    WPARAM code;          // the session's change, or PBT_POWERSETTINGCHANGE
    const GUID* setting;  // for a power notice
    DWORD state;
    DWORD length;
    TAwayWatch::TChange change;
  };
  using C = TAwayWatch::TChange;
  const Step steps[] = {
      {"display on at registration", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, &display, 1, 4,
       C::None},
      {"locked", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, nullptr, 0, 0, C::Away},
      {"display off while locked", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, &display, 0, 4,
       C::None},
      {"display on, still locked", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, &display, 1, 4,
       C::None},
      {"unlocked", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, nullptr, 0, 0, C::Back},
      {"display dimmed", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, &display, 2, 4, C::None},
      {"display off", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, &display, 0, 4, C::Away},
      {"on battery: another setting", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, &power_source, 1,
       4, C::None},
      {"a display notice too short", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, &display, 1, 2,
       C::None},
      {"display on", WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, &display, 1, 4, C::Back},
      {"remote session disconnected", WM_WTSSESSION_CHANGE, WTS_REMOTE_DISCONNECT, nullptr, 0, 0,
       C::Away},
      {"locked while away", WM_WTSSESSION_CHANGE, WTS_SESSION_LOCK, nullptr, 0, 0, C::None},
      {"taken back on the console, still locked", WM_WTSSESSION_CHANGE, WTS_CONSOLE_CONNECT,
       nullptr, 0, 0, C::None},
      {"unlocked", WM_WTSSESSION_CHANGE, WTS_SESSION_UNLOCK, nullptr, 0, 0, C::Back},
  };
  TAwayWatch watch;
  for (const Step& step : steps) {
    g_prefix = std::string("away notices: ") + step.what + ": ";
    // The notice as the system lays it out: the setting's GUID, its length, its data.
    alignas(POWERBROADCAST_SETTING) unsigned char notice[sizeof(POWERBROADCAST_SETTING) + 8]{};
    LPARAM lParam = 0;
    if (step.setting != nullptr) {
      auto* setting = reinterpret_cast<POWERBROADCAST_SETTING*>(notice);
      setting->PowerSetting = *step.setting;
      setting->DataLength = step.length;
      std::memcpy(setting->Data, &step.state, sizeof step.state);
      lParam = reinterpret_cast<LPARAM>(setting);
    }
    bool handled = false;
    const TAwayWatch::TChange change = watch.Read(step.msg, step.code, lParam, handled);
    Check("the change is the one expected", change == step.change,
          Fmt("change %d, expected %d", static_cast<int>(change), static_cast<int>(step.change)));
    Check("the notice is taken as the system's",
          handled == (step.setting != &power_source && step.length != 2));
  }
}

// The peak working set so far, in bytes.
std::size_t PeakWorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return counters.PeakWorkingSetSize;
}

void WriteFileBytes(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(std::filesystem::path(path), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A one-image icon file whose directory claims `claimed` a side (0: 256).
std::vector<std::uint8_t> IconOf(const std::vector<std::uint8_t>& image, std::uint8_t claimed) {
  std::vector<std::uint8_t> f = {0, 0, 1, 0, 1, 0, claimed, claimed, 0, 0, 1, 0, 32, 0};
  for (std::uint32_t v : {static_cast<std::uint32_t>(image.size()), 22u}) {
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  f.insert(f.end(), image.begin(), image.end());
  return f;
}

// The preview's bounds: an icon's image goes by its own header's size, not the
// directory's, and a bitmap at the pixel bound is held reduced to the box.
void PreviewBounds(const std::wstring& fixtures) {
  g_prefix = "preview bounds: ";
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir =
      std::wstring(temp) + L"velmora-preview-" + std::to_wstring(GetCurrentProcessId());
  CreateDirectoryW(dir.c_str(), nullptr);
  // A 2 x 2 RGBA PNG, and the start of one that says 5792 x 5792.
  const std::vector<std::uint8_t> png = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72,
      0xb6, 0x0d, 0x24, 0x00, 0x00, 0x00, 0x11, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8,
      0xcf, 0xc0, 0xf0, 0x1f, 0x84, 0x19, 0x60, 0x0c, 0x00, 0x47, 0xca, 0x07, 0xf9, 0x67, 0x59,
      0x6e, 0xb7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  std::vector<std::uint8_t> huge = png;
  huge[18] = 0x16, huge[19] = 0xa0, huge[22] = 0x16, huge[23] = 0xa0;  // 0x16a0 = 5792
  WriteFileBytes(dir + L"\\small-png.ico", IconOf(png, 2));
  WriteFileBytes(dir + L"\\huge-png.ico", IconOf(huge, 0));
  TPreviewPicture preview;
  preview.Load(fixtures + L"\\icon.ico");
  Check("a DIB icon shows at its size",
        !preview.Empty() && preview.Width() == 16 && preview.Height() == 16,
        Fmt("%d x %d", preview.Width(), preview.Height()));
  preview.Load(dir + L"\\small-png.ico");
  Check("a PNG icon shows at its size",
        !preview.Empty() && preview.Width() == 2 && preview.Height() == 2,
        Fmt("%d x %d, empty %d", preview.Width(), preview.Height(), preview.Empty()));
  preview.Load(dir + L"\\huge-png.ico");
  Check("an icon claiming 256 over a 5792 x 5792 PNG states that size and shows none",
        preview.Empty() && preview.Width() == 5792 && preview.Height() == 5792,
        Fmt("%d x %d, empty %d", preview.Width(), preview.Height(), preview.Empty()));

  // 4096 x 2048 at 32 bits: 32 MiB of pixels in the file.
  std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  for (std::uint32_t v : {40u, 4096u, 2048u}) {
    for (int i = 0; i < 4; ++i) bmp.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  bmp.insert(bmp.end(), {1, 0, 32, 0});
  bmp.resize(54, 0);
  bmp.resize(54 + std::size_t{4096} * 2048 * 4, 0x80);
  WriteFileBytes(dir + L"\\large.bmp", bmp);
  bmp = {};
  preview.Clear();
  const std::size_t before = PeakWorkingSet();
  preview.Load(dir + L"\\large.bmp");
  const std::size_t grown = PeakWorkingSet() - before;
  Check("a 4096 x 2048 bitmap shows at its size",
        !preview.Empty() && preview.Width() == 4096 && preview.Height() == 2048,
        Fmt("%d x %d", preview.Width(), preview.Height()));
  Check("and its preview costs at most 16 MiB", grown <= (std::size_t{16} << 20),
        Fmt("the peak working set grew by %zu KiB", grown >> 10));
  preview.Clear();
  for (const wchar_t* name : {L"small-png.ico", L"huge-png.ico", L"large.bmp"}) {
    DeleteFileW((dir + L"\\" + name).c_str());
  }
  RemoveDirectoryW(dir.c_str());
}

int Usage() {
  std::fprintf(
      stderr,
      "usage: velmora_backend_tests preview-handles|preview-bounds|picture-devices FIXTURES | "
      "memory-words | tray-menu | away-notices\n");
  return 100;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string mode = argv[1];
  if (mode == "preview-handles" && argc == 3) {
    PreviewHeadRefused(WinPath(argv[2]));
  } else if (mode == "preview-bounds" && argc == 3) {
    PreviewBounds(WinPath(argv[2]));
  } else if (mode == "picture-devices" && argc == 3) {
    PictureDevicesRefused(WinPath(argv[2]));
  } else if (mode == "memory-words" && argc == 2) {
    OutOfMemoryInSystemWords();
  } else if (mode == "tray-menu" && argc == 2) {
    TrayMenuEndedUnasked();
  } else if (mode == "away-notices" && argc == 2) {
    AwayNotices();
  } else {
    return Usage();
  }
  if (g_passed + g_failed == 0) return 100;
  return std::min(g_failed, 100);
}
