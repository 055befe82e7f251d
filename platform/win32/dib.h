// The one kind of device-independent bitmap the backend hands the system: 32 bits a
// pixel in BI_RGB's order (its top byte unused), rows top-down as the clock keeps them.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

inline BITMAPINFO TopDown32Dib(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // Trap: a positive height means bottom-up rows.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace velmora::win32
