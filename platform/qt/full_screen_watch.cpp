#include "platform/qt/full_screen_watch.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(VELMORA_HAVE_XCB)
#include <xcb/xcb.h>
#endif

#include "core/full_screen_rule.h"
#include "platform/qt/xcb_calls.h"

namespace velmora::qt {

#if defined(VELMORA_HAVE_XCB)

// Qt has no API for another program's windows, the window manager's active window or
// the stacking of windows: all of it is read and asked for on Qt's own X connection.
namespace {

bool Contains(const std::vector<std::uint32_t>& list, std::uint32_t value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Qt's windows already ask for what is watched here; their event masks are Qt's.
bool OneOfOurs(xcb_window_t window) {
  const auto windows = QGuiApplication::allWindows();
  return std::any_of(windows.begin(), windows.end(), [window](const QWindow* w) {
    // winId() would make a native window for one that has none yet.
    return w->handle() != nullptr && static_cast<xcb_window_t>(w->winId()) == window;
  });
}

// The clock's monitor in X's device pixels.
// Trap: Qt's logical screen geometry keeps the native top-left corner and divides only
// the size by the screen's ratio (QT_SCALE_FACTOR, Xft.dpi), while X places windows in
// device pixels.
TScreenBox NativeMonitor(const QScreen& screen) {
  const QRect g = screen.geometry();
  const qreal ratio = screen.devicePixelRatio();
  return {g.x(), g.y(), g.x() + qRound(g.width() * ratio), g.y() + qRound(g.height() * ratio)};
}

class TFullScreenFilter final : public QAbstractNativeEventFilter {
 public:
  TFullScreenFilter(xcb_connection_t* c, QWidget& clock)
      : c_(c),
        clock_(clock),
        clock_window_(static_cast<xcb_window_t>(clock.winId())),
        active_atom_(InternAtom(c, "_NET_ACTIVE_WINDOW")),
        state_(InternAtom(c, "_NET_WM_STATE")),
        above_(InternAtom(c, "_NET_WM_STATE_ABOVE")),
        hidden_(InternAtom(c, "_NET_WM_STATE_HIDDEN")),
        stacking_(InternAtom(c, "_NET_CLIENT_LIST_STACKING")),
        restack_(InternAtom(c, "_NET_RESTACK_WINDOW")),
        type_(InternAtom(c, "_NET_WM_WINDOW_TYPE")),
        desktop_type_(InternAtom(c, "_NET_WM_WINDOW_TYPE_DESKTOP")),
        dock_type_(InternAtom(c, "_NET_WM_WINDOW_TYPE_DOCK")) {
    // Screen 0: one X screen spans every monitor on today's displays (RandR), and it is
    // the one Qt's windows are on.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    root_ = screen != nullptr ? screen->root : xcb_window_t{XCB_WINDOW_NONE};
    // Qt asks for the root's property changes already; added to what it asks, not
    // put in its place.
    if (root_ != XCB_WINDOW_NONE) AddEvents(c_, root_, XCB_EVENT_MASK_PROPERTY_CHANGE);
    Follow(ActiveWindow());
    CheckSoon();
  }

  ~TFullScreenFilter() override { Unfollow(); }
  TFullScreenFilter(const TFullScreenFilter&) = delete;
  TFullScreenFilter& operator=(const TFullScreenFilter&) = delete;

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "xcb_generic_event_t" || root_ == XCB_WINDOW_NONE) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (e->window == root_ && e->atom == active_atom_) {
          Follow(ActiveWindow());
          CheckSoon();
        } else if (e->atom == state_ && (e->window == active_ || e->window == clock_window_)) {
          CheckSoon();
        }
        break;
      }
      case XCB_CONFIGURE_NOTIFY: {
        // The clock's own: it may be on another monitor now (a synthetic one when the
        // window manager moved its frame).
        const auto w = reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window;
        if (w == active_ || w == frame_ || w == clock_window_) CheckSoon();
        break;
      }
      case XCB_UNMAP_NOTIFY: {
        const auto w = reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window;
        if (w == active_ || w == frame_) CheckSoon();
        break;
      }
      case XCB_DESTROY_NOTIFY: {
        const auto w = reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window;
        if (w == active_ || w == frame_) {
          // Nothing is left to put the event masks back on.
          active_ = frame_ = XCB_WINDOW_NONE;
          CheckSoon();
        }
        break;
      }
      default:
        break;
    }
    return false;  // Qt sees every event as well
  }

 private:
  xcb_window_t ActiveWindow() const {
    const auto active = ReadList(c_, root_, active_atom_, XCB_ATOM_WINDOW);
    return active.empty() ? xcb_window_t{XCB_WINDOW_NONE} : active.front();
  }

  // The window manager's frame around `window`: its ancestor that is a child of the root.
  xcb_window_t FrameOf(xcb_window_t window) const {
    for (int depth = 0; depth < 16; ++depth) {
      xcb_generic_error_t* error = nullptr;
      const XcbReply<xcb_query_tree_reply_t> tree(
          xcb_query_tree_reply(c_, xcb_query_tree(c_, window), &error));
      std::free(error);
      if (!tree) return XCB_WINDOW_NONE;
      if (tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) return window;
      window = tree->parent;
    }
    return XCB_WINDOW_NONE;
  }

  // Watches the window that now has the focus: its state and size, and its frame's
  // place (a move of the frame changes nothing on the window inside it).
  void Follow(xcb_window_t window) {
    if (window == active_) return;
    Unfollow();
    active_ = window;
    if (window == XCB_WINDOW_NONE || OneOfOurs(window)) return;
    active_events_ =
        AddEvents(c_, window, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    frame_ = FrameOf(window);
    if (frame_ == window) frame_ = XCB_WINDOW_NONE;
    if (frame_ != XCB_WINDOW_NONE)
      frame_events_ = AddEvents(c_, frame_, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
  }

  // Leaves the windows' event masks as they were, so no change of theirs wakes the clock.
  void Unfollow() {
    if (active_ != XCB_WINDOW_NONE && !OneOfOurs(active_)) SetEvents(c_, active_, active_events_);
    if (frame_ != XCB_WINDOW_NONE) SetEvents(c_, frame_, frame_events_);
    active_ = frame_ = XCB_WINDOW_NONE;
    active_events_ = frame_events_ = 0;
  }

  // From the loop, once for all the events read together (a window dragged sends many),
  // and after Qt has taken in the clock's own move (its screen).
  void CheckSoon() {
    if (check_queued_) return;
    check_queued_ = true;
    QTimer::singleShot(0, &context_, [this] {
      check_queued_ = false;
      Check();
    });
  }

  TForegroundLook LookAt(xcb_window_t window) const {
    TForegroundLook look;
    if (window == XCB_WINDOW_NONE) return look;
    xcb_generic_error_t* error = nullptr;
    const XcbReply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, window), &error));
    std::free(error);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return look;
    if (Contains(ReadList(c_, window, state_, XCB_ATOM_ATOM), hidden_)) return look;
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), &error));
    std::free(error);
    const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c_, xcb_translate_coordinates(c_, window, root_, 0, 0), &error));
    std::free(error);
    if (!geometry || !origin) return look;
    look.Exists = true;
    const auto types = ReadList(c_, window, type_, XCB_ATOM_ATOM);
    look.Shell = Contains(types, desktop_type_) || Contains(types, dock_type_);
    look.Client = {origin->dst_x, origin->dst_y, origin->dst_x + geometry->width,
                   origin->dst_y + geometry->height};
    const auto order = ReadList(c_, root_, stacking_, XCB_ATOM_WINDOW);  // bottom first
    const auto at = std::find(order.begin(), order.end(), window);
    const auto clock_at = std::find(order.begin(), order.end(), clock_window_);
    look.BelowClock = at != order.end() && clock_at != order.end() && at < clock_at;
    return look;
  }

  void Check() {
    // Hidden, the clock covers nothing; shown again, its state changes and brings it here.
    if (!clock_.isVisible() || !(clock_.windowFlags() & Qt::WindowStaysOnTopHint)) return;
    const QScreen* screen = clock_.screen();
    if (screen == nullptr) return;
    const bool above = Contains(ReadList(c_, clock_window_, state_, XCB_ATOM_ATOM), above_);
    if (above) stepped_aside_ = false;  // Qt put it back when it showed the window again
    // No box of the clock's holds the band here: a box open has the focus itself.
    switch (BandMoveFor(LookAt(active_), NativeMonitor(*screen), above, false)) {
      case TBandMove::Stay:
        break;
      case TBandMove::Topmost:
        // Only what the clock gave up itself: the user may have taken "always on top"
        // off through the window manager's menu.
        if (stepped_aside_) {
          SendState(1, above_);  // _NET_WM_STATE_ADD
          stepped_aside_ = false;
        }
        break;
      case TBandMove::StepAside:
        if (above) SendState(0, above_);  // _NET_WM_STATE_REMOVE
        stepped_aside_ = true;
        // Trap: out of the "above" layer the clock is still on top of the ordinary
        // windows where it was raised last, above a full-screen window that xfwm4 keeps
        // in that layer; it asks to go right beneath it, as a pager would (source 2,
        // stacked Below). A window manager that keeps full-screen windows higher
        // already has it there.
        SendRoot(restack_, {2, active_, 1, 0, 0});
        break;
    }
  }

  void SendState(std::uint32_t action, xcb_atom_t state) {
    // The action, the state, no second state, source 1 (an application).
    SendRoot(state_, {action, state, 0, 1, 0});
  }

  // A window manager request about the clock, sent to the root, where it listens.
  void SendRoot(xcb_atom_t type, const std::array<std::uint32_t, 5>& data) {
    SendRootMessage(c_, root_, clock_window_, type, data);
  }

  xcb_connection_t* c_;
  QWidget& clock_;
  QObject context_;  // the queued look dies with the filter
  xcb_window_t clock_window_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_atom_t active_atom_;
  xcb_atom_t state_;
  xcb_atom_t above_;
  xcb_atom_t hidden_;
  xcb_atom_t stacking_;
  xcb_atom_t restack_;
  xcb_atom_t type_;
  xcb_atom_t desktop_type_;
  xcb_atom_t dock_type_;
  xcb_window_t active_ = XCB_WINDOW_NONE;  // the active window followed, none, or ours
  xcb_window_t frame_ = XCB_WINDOW_NONE;   // its frame, when the window manager made one
  std::uint32_t active_events_ = 0;        // what the clock asked of them before
  std::uint32_t frame_events_ = 0;
  bool stepped_aside_ = false;  // the clock gave up "above" and takes it back later
  bool check_queued_ = false;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> StepAsideForFullScreen(QWidget& clock) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return nullptr;
  auto filter = std::make_unique<TFullScreenFilter>(x11->connection(), clock);
  qApp->installNativeEventFilter(filter.get());
  return filter;
}

#else

std::unique_ptr<QAbstractNativeEventFilter> StepAsideForFullScreen(QWidget& /*clock*/) {
  return nullptr;
}

#endif

}  // namespace velmora::qt
