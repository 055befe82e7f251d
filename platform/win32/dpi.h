// The display scale on Windows: the dots per inch of the monitor a window is on, and
// the system's sizes at those dots per inch.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

inline constexpr UINT kDefaultDpi = 96;

// The window's dots per inch: its monitor's, for a program aware of each monitor's scale.
UINT WindowDpi(HWND window);
// The dots per inch the system started this process with: the primary monitor's at
// sign-in, at which the taskbar asks for its icons.
UINT SystemDpi();
// AdjustWindowRectEx with the frame and caption metrics at `dpi`.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);
// GetSystemMetrics at `dpi`.
int SystemMetricForDpi(int index, UINT dpi);
// A length at 96 dpi in pixels at `dpi`, halves away from zero, as the system scales.
inline int ScaleForDpi(int length, UINT dpi) {
  return MulDiv(length, static_cast<int>(dpi), static_cast<int>(kDefaultDpi));
}

}  // namespace velmora::win32
