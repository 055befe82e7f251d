// What Qt has no API for on X11: keeping the clock out of taskbars and pagers, and a
// window shape in device pixels.
#pragma once

#include <vector>

#include "platform/qt/window_shape.h"

class QWidget;

namespace velmora::qt {

// Adds _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER to the window's state.
// Only for a window that is not shown (the window manager reads the state when it maps
// the window, and drops it when the window is withdrawn); does nothing off X11.
void MarkSkipTaskbar(QWidget& widget);

// Sets the window's bounding shape to `spans`, in the native window's device pixels.
// False off X11 (or without the shape extension): the caller falls back to Qt's mask.
bool SetDeviceShape(QWidget& widget, const std::vector<TMaskSpan>& spans);

}  // namespace velmora::qt
