// The program's message boxes: the error box and the plain message box.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// Both boxes open centred on the screen that holds `clock` (the primary screen
// without one) and return when closed.

// The error box: `text` under `caption` with the error icon and one OK button.
void ShowErrorMessage(HWND owner, HWND clock, const std::wstring& caption,
                      const std::wstring& text);

// A message box with `caption` and `text`, no icon, one OK button.
void ShowCenteredMessage(HWND owner, HWND clock, const std::wstring& caption,
                         const std::wstring& text);

}  // namespace velmora::win32
