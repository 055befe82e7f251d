// Whether the X server says the clock's window is wholly covered by other windows, so
// that the tick may leave the face unpainted until something of it shows again.
#pragma once

#include <QAbstractNativeEventFilter>

#include <functional>
#include <memory>

class QWidget;

namespace velmora::qt {

// For as long as the returned filter lives: `covered` hears true when no part of the
// window is on the screen any more, and false when a part shows again or the window is
// mapped anew (from the tray, or back from the window manager's minimise). Only the X
// server's word counts: under a compositing manager every window is drawn off screen
// and X never calls one covered, so the clock paints as before. Null off X11.
std::unique_ptr<QAbstractNativeEventFilter> WatchCovered(QWidget& window,
                                                         std::function<void(bool)> covered);

}  // namespace velmora::qt
