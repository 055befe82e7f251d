// Reading boxes: the standard message box is a "#32770" dialog whose text sits in a
// static control; the icon, when there is one, is another static with SS_ICON.
#pragma once

#include "tests/wine/driver_windows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/wine/driver_basics.h"
#include "tests/wine/process_windows.h"

namespace velmora_driver {

struct BoxView {
  std::wstring caption;
  std::wstring text;
  bool has_icon = false;
  std::vector<std::wstring> buttons;
};

BoxView ReadBox(HWND box);

std::string ButtonsText(const std::vector<std::wstring>& b);

// A complete box of the clock's process (caption, text and buttons in place), or null;
// when `caption` is given only a box with that caption counts.
HWND CompleteBox(DWORD pid, const wchar_t* caption = nullptr);

// Waits for a complete box of the clock's process (caption, text and buttons in place);
// when `caption` is given only a box with that caption counts.
HWND WaitBox(DWORD pid, const wchar_t* caption = nullptr, DWORD timeout_ms = kTimeoutMs);

// Dismisses a box with its OK (or default) button, as a press of Enter would.
bool DismissBox(DWORD pid, HWND box);

// The system's text for an error code as an error message quotes it: trailing blanks,
// control characters and full stops removed.
std::wstring SystemReason(DWORD code);

}  // namespace velmora_driver
