// The clock's place in the always-on-top band while a full-screen program is in front
// on its monitor (the rule is core/full_screen_rule.h). Looked at when the foreground window
// changes and at each tick, which also catches a window made full-screen in place
// (F11), with no timer of its own. The tick's look is cheap: under Wine each question
// about another program's window is a request to the wine server that blocks the
// thread, so the full look (the monitor, the foreground's client area, a walk of the
// z-order) runs only when the foreground window, its outline or the clock's own place
// changed since the last one.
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
  // At each tick: the full look only when what it depends on may have changed.
  void Tick();
  // The clock's program gained or lost the foreground (WM_ACTIVATEAPP). While one of
  // its own windows is in front, none of which fills a monitor, the tick asks nothing.
  void OwnProgramActive(bool active);

 private:
  static void CALLBACK OnForegroundChanged(HWINEVENTHOOK hook, DWORD event, HWND hwnd, LONG object,
                                           LONG child, DWORD thread, DWORD time);

  HWND form_ = nullptr;
  HWINEVENTHOOK hook_ = nullptr;
  bool own_active_ = false;
  // The next tick looks in full: nothing seen yet, the clock was hidden, or the last
  // look moved it (the window in front may rise later, on its own thread).
  bool stale_ = true;
  // What the last full look saw.
  HWND foreground_ = nullptr;
  RECT foreground_outline_{};
  RECT form_outline_{};
  bool form_topmost_ = false;
  static inline thread_local TFullScreenBand* attached_ = nullptr;
};

}  // namespace velmora::win32
