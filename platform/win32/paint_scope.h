// BeginPaint and EndPaint as one scope.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

// BeginPaint/EndPaint as a pair that an exception cannot split: a window left
// without EndPaint keeps its update region and is sent WM_PAINT forever.
class TPaintScope {
 public:
  explicit TPaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~TPaintScope() { EndPaint(hwnd_, &ps_); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

}  // namespace velmora::win32
