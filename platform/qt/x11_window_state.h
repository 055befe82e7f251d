// What Qt has no API for on X11: the window states the window manager must find on the
// clock when it maps it (out of taskbars and pagers and, for a window that stays on top,
// above), a window shape in device pixels, taking back a window manager's "demands
// attention" mark, and asking whether an XEmbed tray is there without fixing Qt's choice
// of tray protocol.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <QPoint>
#include <functional>

#include <memory>
#include <vector>

#include "platform/qt/window_shape.h"

class QWidget;

namespace velmora::qt {

// Puts the window on every workspace (_NET_WM_DESKTOP 0xFFFFFFFF, _NET_WM_STATE_STICKY)
// and adds _NET_WM_STATE_SKIP_TASKBAR, _NET_WM_STATE_SKIP_PAGER and, with
// Qt::WindowStaysOnTopHint, _NET_WM_STATE_ABOVE to the window's state. Only for a window
// that is not shown (the window manager reads the state when it maps the window, and
// drops it when the window is withdrawn); does nothing off X11.
void MarkWindowStates(QWidget& widget);

// Asks the window manager to keep a window that it now manages on every workspace
// (a _NET_WM_DESKTOP request for 0xFFFFFFFF), for a window just shown. Trap: KWin
// takes a window that Qt made transient for its group leader (every Qt::Tool window
// without a parent) onto the current workspace only, whatever _NET_WM_DESKTOP said when
// it was mapped; a request for a managed window it grants. Does nothing off X11.
void AskForEveryWorkspace(QWidget& widget);

// Sets the window's bounding shape to `spans`, in the native window's device pixels.
// False off X11 (or without the shape extension): the caller falls back to Qt's mask.
bool SetDeviceShape(QWidget& widget, const std::vector<TMaskSpan>& spans);

// Keeps _NET_WM_STATE_DEMANDS_ATTENTION off the window for as long as the returned
// filter lives: whenever the window manager sets it, the window asks for it to go.
// KWin sets it on a new window it was asked not to activate (Qt's user time of 0 for a
// window shown without activating), and not always at once, so the clock would ask for
// the user's attention from its first show; the clock never wants it. Null off X11.
std::unique_ptr<QAbstractNativeEventFilter> KeepDemandsAttentionOff(QWidget& widget);

// Starts the window manager's move of the window as if the pointer were still where the
// left button went down (`pressedAt`, in Qt's screen coordinates), so the point pressed
// stays under the pointer however far it went since. False off X11.
// Trap: QWindow::startSystemMove() starts from where the pointer is at the call, and
// a window moved just before it by the way already come is moved from where the window
// manager last saw it (openbox), so the first motion's distance is lost.
bool StartSystemMoveFrom(QWidget& widget, QPoint pressedAt);

// Asks the window manager to bring a window back and activate it (_NET_ACTIVE_WINDOW,
// as a pager or a user's direct action does): it ends show-desktop mode, brings the
// window to the current workspace and maps it again. Trap: QWidget::activateWindow()
// only notes the wish for a window the window manager unmapped, until it is mapped
// again, which it never is. Does nothing off X11.
void RequestActivation(QWidget& widget);

// Lets the X connection hold a whole face in flight, so that sending one never waits for
// the server to read it. Trap: a Unix socket counts as writable only while what it holds
// unread is at most a quarter of its send buffer; with the usual default that is some
// 53 kB, less than one 123 x 117 face, so every paint slept in xcb until the server had
// read the face, a second wake-up each tick. The kernel caps the size asked for at what
// the system allows (net.core.wmem_max). Does nothing off X11.
void RoomForFacesInFlight();

// True when an XEmbed system tray owns the _NET_SYSTEM_TRAY_S<screen> selection on X11.
// Trap: QSystemTrayIcon::isSystemTrayAvailable() would answer too, but its first call
// fixes for the whole process whether Qt uses a status-notifier host, so a panel that
// registers one later would never get the icon.
bool XEmbedTrayOwned();

// Calls `gone` once, from the event loop (dropped if `context` is gone by then), when
// the XEmbed tray that owns the selection now ends (its manager window is destroyed),
// for as long as the returned filter lives.
// A tray says nothing when it goes; the manager window's end is the sign the XEmbed
// protocol gives, and watching it costs no wake-up. Qt has no API for it: the filter
// asks for the window's structure events on Qt's own connection. Null off X11, or when
// no XEmbed tray is there (then `gone` is never called).
std::unique_ptr<QAbstractNativeEventFilter> WatchXEmbedTray(QObject* context,
                                                            std::function<void()> gone);

}  // namespace velmora::qt
