// The clock's place in the always-on-top band while a full-screen program is in front
// on its monitor (the rule is core/full_screen_rule.h). Looked at when the foreground window
// changes and at each tick, which also catches a window made full-screen in place
// (F11), with no timer of its own.
#pragma once

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

class TFullScreenBand {
 public:
  TFullScreenBand() = default;
  ~TFullScreenBand();
  TFullScreenBand(const TFullScreenBand&) = delete;
  TFullScreenBand& operator=(const TFullScreenBand&) = delete;

  // Starts watching the foreground for `form`, the clock window. One band a thread.
  void Attach(HWND form);
  // Looks at the foreground window and moves the clock into or out of the band.
  void Check();

 private:
  static void CALLBACK OnForegroundChanged(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object,
                                           LONG child, DWORD thread, DWORD time);

  HWND form_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
  static inline thread_local TFullScreenBand* attached_ = nullptr;
};

}  // namespace velmora::win32
