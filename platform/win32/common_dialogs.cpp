#include "platform/win32/common_dialogs.h"

namespace velmora::win32::comdlg {
namespace {

using TChooseColor = BOOL(WINAPI*)(CHOOSECOLORW*);
using TGetOpenFileName = BOOL(WINAPI*)(OPENFILENAMEW*);
using TExtendedError = DWORD(WINAPI*)();

struct TEntries {
  TChooseColor choose_color = nullptr;
  TGetOpenFileName get_open_file_name = nullptr;
  TExtendedError extended_error = nullptr;
};

// Trap: GetProcAddress returns FARPROC; a cast through void* to the real type keeps
// -Wcast-function-type quiet, and the call goes with the real signature.
template <class F>
F Entry(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const TEntries& Entries() {
  // Loaded once, on the clock's one thread, and kept until the process ends.
  static const TEntries entries = [] {
    TEntries e;
    if (HMODULE module = LoadLibraryW(L"comdlg32.dll")) {
      e.choose_color = Entry<TChooseColor>(module, "ChooseColorW");
      e.get_open_file_name = Entry<TGetOpenFileName>(module, "GetOpenFileNameW");
      e.extended_error = Entry<TExtendedError>(module, "CommDlgExtendedError");
    }
    return e;
  }();
  return entries;
}

}  // namespace

BOOL PickColor(CHOOSECOLORW* cc) {
  const auto f = Entries().choose_color;
  return f != nullptr ? f(cc) : FALSE;
}

BOOL OpenFileName(OPENFILENAMEW* ofn) {
  const auto f = Entries().get_open_file_name;
  return f != nullptr ? f(ofn) : FALSE;
}

DWORD ExtendedError() {
  const auto f = Entries().extended_error;
  return f != nullptr ? f() : CDERR_INITIALIZATION;
}

}  // namespace velmora::win32::comdlg
