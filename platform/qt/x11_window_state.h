// The one window hint Qt has no API for: keeping the clock out of taskbars and pagers.
#pragma once

class QWidget;

namespace velmora::qt {

// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to the window's state.
// Only for a window that is not shown (the window manager reads the state when it maps
// the window, and drops it when the window is withdrawn); does nothing off X11.
void MarkSkipTaskbar(QWidget& widget);

}  // namespace velmora::qt
