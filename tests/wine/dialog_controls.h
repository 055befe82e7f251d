// Working the menu's dialogs: their controls by id, typing and pressing, and
// checking that a box lies above the clock.
#pragma once

#include "tests/wine/driver_windows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/wine/driver_basics.h"
#include "tests/wine/screen.h"

namespace velmora_driver {

// Controls of the system dialogs, by the identifiers the common dialogs give them.
constexpr int kColorRed = 706, kColorGreen = 707, kColorBlue = 708;  // full form's edits
constexpr int kColorDefineCustom = 719;                              // "Define Custom Colors >>"
constexpr int kFileNameBox = 1148;                                   // cmb13: the file name
constexpr int kFileNameEditOld = 1152;  // edt1, in dialogs of the older kind
constexpr int kFileTypes = 1136;        // cmb1: the filter list
constexpr int kReadOnlyBox = 1040;      // chx1

HWND FindChild(HWND dlg, int id, const wchar_t* cls);

// Types `text` into an edit control as keystrokes would: the dialog sees the same
// notifications as when the user types.
bool TypeInto(HWND edit, const std::wstring& text);

void PressButton(HWND dlg, int id);

bool WaitGone(HWND w);

// A common dialog's first opening loads much of the system's shell; on a busy machine
// that alone can take longer than the usual wait.
constexpr DWORD kDialogTimeoutMs = 60000;

// Opens a menu item's dialog and waits for it: the first box of the clock's process
// that is not captioned "Velmora" (the error and About boxes are). Null when none came;
// OpenDialogError() then says which step failed.
HWND OpenDialogFromMenu(DWORD pid, HWND clock, const std::wstring& caption);

const std::string& OpenDialogError();

std::wstring ColorShown(HWND dlg);

int CountColor(const Image& img, std::uint32_t rgb);

int CountOnScreen(HWND clock, std::uint32_t rgb);

// Whether a box covers the clock where they overlap: the point of the box nearest the
// clock's centre, when it lies on the clock's face, must belong to the box. Empty when it
// does, else what lies there instead.
std::string BoxAboveClock(HWND box, HWND clock);

// Moves a dialog to the screen's top-left corner, off the clock: the dialogs open
// centred on the clock's screen, over a clock that sits at its centre, and the
// screen then shows nothing of the face to check.
bool UncoverClock(HWND dlg);

// The window that has the keyboard in the thread that owns `w`; null when none.
HWND KeyboardFocusOf(HWND w);

// Empty when `w` lies wholly inside the work area of its screen and is centred on it
// (to the pixel, as halving an odd size allows), else what is wrong.
std::string CentredOnScreen(HWND w);

// Empty when `w` lies wholly inside the work area of its screen, else where it sticks out.
std::string InsideScreen(HWND w);

// Writes a 24-bit bitmap file of width x height whose pixel data is never written: the
// file system keeps the gap sparse, so a huge picture costs only its header on disk.
bool WriteSparseBitmap(const std::wstring& path, std::int32_t width, std::int32_t height);

}  // namespace velmora_driver
