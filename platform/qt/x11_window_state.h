// What Qt has no API for on X11: the window states the window manager must find on the
// clock when it maps it (out of taskbars and pagers and, for a window that stays on top,
// above), and a window shape in device pixels.
#pragma once

#include <vector>

#include "platform/qt/window_shape.h"

class QWidget;

namespace velmora::qt {

// Adds _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER and, with
// Qt::WindowStaysOnTopHint, _NET_WM_STATE_ABOVE to the window's state. Only for a window
// that is not shown (the window manager reads the state when it maps the window, and
// drops it when the window is withdrawn); does nothing off X11.
void MarkWindowStates(QWidget& widget);

// Sets the window's bounding shape to `spans`, in the native window's device pixels.
// False off X11 (or without the shape extension): the caller falls back to Qt's mask.
bool SetDeviceShape(QWidget& widget, const std::vector<TMaskSpan>& spans);

}  // namespace velmora::qt
