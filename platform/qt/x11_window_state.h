// The window states the window manager must find on the clock when it maps it: out of
// taskbars and pagers (Qt has no API for that) and, for a window that stays on top, above.
#pragma once

class QWidget;

namespace velmora::qt {

// Adds _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER and, with
// Qt::WindowStaysOnTopHint, _NET_WM_STATE_ABOVE to the window's state. Only for a window
// that is not shown (the window manager reads the state when it maps the window, and
// drops it when the window is withdrawn); does nothing off X11.
void MarkWindowStates(QWidget& widget);

}  // namespace velmora::qt
