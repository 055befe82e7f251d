#include "platform/qt/x11_window_state.h"

#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#if defined(VELMORA_HAVE_XCB)
#include <sys/socket.h>
#include <xcb/xcb.h>
#endif
#if defined(VELMORA_HAVE_XCB_SHAPE)
#include <xcb/shape.h>
#endif

#include "platform/qt/xcb_calls.h"

namespace velmora::qt {

#if defined(VELMORA_HAVE_XCB)

void MarkWindowStates(QWidget& widget) {
  // Qt::Tool makes a utility window, which window managers such as openbox still list
  // in a taskbar; Qt has no flag for the skip states, so they are set here. Qt keeps
  // states it finds on an unmapped window when it adds its own (the "above" state), but
  // adds them only in show(), which may come after the window was mapped: "above" goes
  // on here too. The clock is on every workspace, as a tool window is on Windows: Qt has
  // no flag for that either, so the sticky state and the all-workspaces number
  // (0xFFFFFFFF, which KWin reads) go on while the window is withdrawn, when the window
  // manager reads them.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || widget.isVisible()) return;
  xcb_connection_t* c = x11->connection();
  const auto window = static_cast<xcb_window_t>(widget.winId());
  const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE");
  std::vector<xcb_atom_t> wanted{InternAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 InternAtom(c, "_NET_WM_STATE_SKIP_PAGER"),
                                 InternAtom(c, "_NET_WM_STATE_STICKY")};
  if (widget.windowFlags() & Qt::WindowStaysOnTopHint) {
    wanted.push_back(InternAtom(c, "_NET_WM_STATE_ABOVE"));
  }
  if (state == XCB_ATOM_NONE ||
      std::find(wanted.begin(), wanted.end(), XCB_ATOM_NONE) != wanted.end()) {
    return;
  }

  std::vector<xcb_atom_t> atoms = ReadList(c, window, state, XCB_ATOM_ATOM);
  for (const xcb_atom_t a : wanted) {
    if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(atoms.size()), atoms.data());
  const xcb_atom_t desktop = InternAtom(c, "_NET_WM_DESKTOP");
  constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
  if (desktop != XCB_ATOM_NONE) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, desktop, XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);
  }
  xcb_flush(c);
}

namespace {

// Sends a window manager request about `window` to the first screen's root window.
void AskWindowManager(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                      const std::array<std::uint32_t, 5>& data) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  if (screen != nullptr) SendRootMessage(c, screen->root, window, type, data);
}

// Asks for the attention mark to go when the window carries it.
void ClearDemandsAttention(xcb_connection_t* c, xcb_window_t window, xcb_atom_t state,
                           xcb_atom_t attention) {
  // Only a mark that is there is taken back: a request for a state the window manager
  // did not set makes some (openbox) write the whole state anew.
  const std::vector<xcb_atom_t> atoms = ReadList(c, window, state, XCB_ATOM_ATOM);
  if (std::find(atoms.begin(), atoms.end(), attention) == atoms.end()) return;
  // _NET_WM_STATE_REMOVE (0), the state, no second state, source 1 (an application).
  AskWindowManager(c, window, state, {0, attention, 0, 1, 0});
}

// Sees every change of the window's _NET_WM_STATE (Qt asks the server for them on all
// its windows) before Qt does, and takes the attention mark back.
class TAttentionFilter final : public QAbstractNativeEventFilter {
 public:
  TAttentionFilter(xcb_connection_t* c, xcb_window_t window)
      : c_(c),
        window_(window),
        state_(InternAtom(c, "_NET_WM_STATE")),
        attention_(InternAtom(c, "_NET_WM_STATE_DEMANDS_ATTENTION")) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
    const auto* change = reinterpret_cast<const xcb_property_notify_event_t*>(event);
    if (change->window == window_ && change->atom == state_ &&
        change->state == XCB_PROPERTY_NEW_VALUE && state_ != XCB_ATOM_NONE &&
        attention_ != XCB_ATOM_NONE) {
      ClearDemandsAttention(c_, window_, state_, attention_);
    }
    return false;  // Qt reads the new state as well
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_;
  xcb_atom_t state_;
  xcb_atom_t attention_;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> KeepDemandsAttentionOff(QWidget& widget) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return nullptr;
  auto filter = std::make_unique<TAttentionFilter>(x11->connection(),
                                                   static_cast<xcb_window_t>(widget.winId()));
  qApp->installNativeEventFilter(filter.get());
  return filter;
}

bool StartSystemMoveFrom(QWidget& widget, QPoint pressedAt) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return false;
  xcb_connection_t* c = x11->connection();
  const xcb_atom_t moveresize = InternAtom(c, "_NET_WM_MOVERESIZE");
  if (moveresize == XCB_ATOM_NONE) return false;
  // Qt's screen coordinates are the server's divided by the scale factor.
  const qreal scale = widget.devicePixelRatioF();
  const auto x = static_cast<std::uint32_t>(qRound(pressedAt.x() * scale));
  const auto y = static_cast<std::uint32_t>(qRound(pressedAt.y() * scale));
  // The implicit grab of the press would keep the pointer from the window manager.
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  // _NET_WM_MOVERESIZE_MOVE (8) with the left button (1), from an application (1).
  AskWindowManager(c, static_cast<xcb_window_t>(widget.winId()), moveresize, {x, y, 8, 1, 1});
  return true;
}

void RequestActivation(QWidget& widget) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return;
  xcb_connection_t* c = x11->connection();
  // Source 2 (a direct user action: the user chose Show), the current time, no window
  // of ours active.
  AskWindowManager(c, static_cast<xcb_window_t>(widget.winId()),
                   InternAtom(c, "_NET_ACTIVE_WINDOW"), {2, XCB_CURRENT_TIME, 0, 0, 0});
}

void AskForEveryWorkspace(QWidget& widget) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return;
  xcb_connection_t* c = x11->connection();
  const xcb_atom_t desktop = InternAtom(c, "_NET_WM_DESKTOP");
  if (desktop == XCB_ATOM_NONE) return;
  // Every workspace (0xFFFFFFFF), source 2: the clock's place is the user's choice of
  // program, as a pager's would be.
  AskWindowManager(c, static_cast<xcb_window_t>(widget.winId()), desktop, {0xFFFFFFFF, 2, 0, 0, 0});
  xcb_flush(c);
}

void RoomForFacesInFlight() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return;
  const int fd = xcb_get_file_descriptor(x11->connection());
  // The kernel reports twice what was asked for (its own bookkeeping); only ever grow.
  constexpr int kWanted = 256 * 1024;
  int now = 0;
  socklen_t length = sizeof now;
  if (getsockopt(fd, SOL_SOCKET, SO_SNDBUF, &now, &length) == 0 && now >= 2 * kWanted) return;
  // Best effort: with the default buffer the clock still works, at one more wake-up.
  (void)setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kWanted, sizeof kWanted);
}

namespace {

// The window that owns the XEmbed tray selection, or none.
xcb_window_t XEmbedTrayOwner(xcb_connection_t* c) {
  // Screen 0: one X screen spans every monitor on today's displays (RandR), and it is
  // the one Qt's windows are on.
  const xcb_atom_t selection = InternAtom(c, "_NET_SYSTEM_TRAY_S0");
  if (selection == XCB_ATOM_NONE) return XCB_WINDOW_NONE;
  const XcbReply<xcb_get_selection_owner_reply_t> reply(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
  return reply ? reply->owner : xcb_window_t{XCB_WINDOW_NONE};
}

class TTrayEndFilter final : public QAbstractNativeEventFilter {
 public:
  TTrayEndFilter(xcb_window_t manager, QObject* context, std::function<void()> gone)
      : manager_(manager), context_(context), gone_(std::move(gone)) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "xcb_generic_event_t" || manager_ == XCB_WINDOW_NONE) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) return false;
    if (reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window != manager_) {
      return false;
    }
    Ended();
    return false;
  }

  // Told later, from the loop: the tray may take the filter down with it.
  void Ended() {
    manager_ = XCB_WINDOW_NONE;
    QTimer::singleShot(0, context_, gone_);
  }

 private:
  xcb_window_t manager_;
  QObject* context_;
  std::function<void()> gone_;
};

}  // namespace

bool XEmbedTrayOwned() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr && XEmbedTrayOwner(x11->connection()) != XCB_WINDOW_NONE;
}

std::unique_ptr<QAbstractNativeEventFilter> WatchXEmbedTray(QObject* context,
                                                            std::function<void()> gone) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return nullptr;
  xcb_connection_t* c = x11->connection();
  const xcb_window_t manager = XEmbedTrayOwner(c);
  if (manager == XCB_WINDOW_NONE) return nullptr;
  auto filter = std::make_unique<TTrayEndFilter>(manager, context, std::move(gone));
  qApp->installNativeEventFilter(filter.get());
  const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, manager, XCB_CW_EVENT_MASK, &mask);
  // Trap: a manager that ended between the look above and the request never sends its
  // end (the request fails on a window that is no more): asked again after it, an owner
  // that is no longer that window is an end already.
  if (XEmbedTrayOwner(c) != manager) filter->Ended();
  return filter;
}

#else

void MarkWindowStates(QWidget& /*widget*/) {}
std::unique_ptr<QAbstractNativeEventFilter> KeepDemandsAttentionOff(QWidget& /*widget*/) {
  return nullptr;
}
bool StartSystemMoveFrom(QWidget& /*widget*/, QPoint /*pressedAt*/) {
  return false;
}
void RequestActivation(QWidget& /*widget*/) {}
void AskForEveryWorkspace(QWidget& /*widget*/) {}
void RoomForFacesInFlight() {}
bool XEmbedTrayOwned() {
  return false;
}
std::unique_ptr<QAbstractNativeEventFilter> WatchXEmbedTray(QObject* /*context*/,
                                                            std::function<void()> /*gone*/) {
  return nullptr;
}

#endif

#if defined(VELMORA_HAVE_XCB_SHAPE)

bool SetDeviceShape(QWidget& widget, const std::vector<TMaskSpan>& spans) {
  // Trap: QWidget::setMask takes logical pixels and Qt scales each rectangle by the
  // device pixel ratio, so at a ratio of 2 the circle's edge would step by two device
  // pixels (and at 1.5 by one or two). Qt has no mask in device pixels; the X shape
  // extension takes the rows as they are.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return false;
  xcb_connection_t* c = x11->connection();
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
  if (shape == nullptr || shape->present == 0) return false;
  std::vector<xcb_rectangle_t> rows;
  rows.reserve(spans.size());
  for (const TMaskSpan& span : spans) {
    rows.push_back({static_cast<std::int16_t>(span.Left), static_cast<std::int16_t>(span.Y),
                    static_cast<std::uint16_t>(span.Right - span.Left), 1});
  }
  // The spans run top to bottom, one per row: YX-banded, which saves the server a sort.
  xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                       static_cast<xcb_window_t>(widget.winId()), 0, 0,
                       static_cast<std::uint32_t>(rows.size()), rows.data());
  xcb_flush(c);
  return true;
}

#else

bool SetDeviceShape(QWidget& /*widget*/, const std::vector<TMaskSpan>& /*spans*/) {
  return false;
}

#endif

}  // namespace velmora::qt
