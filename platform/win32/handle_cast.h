// Between the interface's opaque THandle and the system's handle types.
#pragma once

#include "platform/handle.h"
#include "platform/win32/windows_api.h"

namespace velmora::win32 {

inline HWND AsHwnd(THandle h) {
  return reinterpret_cast<HWND>(h);
}
inline THandle AsHandle(const void* p) {
  return reinterpret_cast<THandle>(p);
}

}  // namespace velmora::win32
