// The clock's place in the always-on-top band while a full-screen window has the focus
// on its monitor, on X11 (the rule is core/full_screen_rule.h). Trap: xfwm4 keeps a
// focused full-screen window beneath "above" windows (openbox and KWin stack it over
// them), so there the clock covered videos and slides; the clock steps out itself.
#pragma once

#include <QAbstractNativeEventFilter>

#include <memory>

class QWidget;

namespace velmora::qt {

// For as long as the returned filter lives: while the window manager's active window
// covers the whole monitor the clock is on, the clock gives up _NET_WM_STATE_ABOVE and
// goes beneath that window; once that window loses the focus, stops covering the
// monitor or ends, the clock is above again. Only for a window that stays on top.
// Driven by the events of the active window, its frame, the root and the clock alone:
// no timer, nothing woken while nothing changes. Null off X11.
std::unique_ptr<QAbstractNativeEventFilter> StepAsideForFullScreen(QWidget& clock);

}  // namespace velmora::qt
