#include "platform/qt/cover_watch.h"

#include <QGuiApplication>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#if defined(VELMORA_HAVE_XCB)
#include <xcb/xcb.h>
#endif

#include "platform/qt/xcb_calls.h"

namespace velmora::qt {

#if defined(VELMORA_HAVE_XCB)

namespace {

// Qt has no word for a window wholly covered (its "exposed" stays true on X11): the
// X server's visibility events say it, once asked for on Qt's own connection.
class TCoverFilter final : public QAbstractNativeEventFilter {
 public:
  TCoverFilter(xcb_connection_t* c, QWidget& window, std::function<void(bool)> covered)
      : c_(c), window_(static_cast<xcb_window_t>(window.winId())), covered_(std::move(covered)) {}

  bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* /*result*/) override {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    switch (event->response_type & 0x7F) {
      case XCB_MAP_NOTIFY:
        // Trap: Qt sets its window's whole event mask again on the way to mapping it,
        // and what was added before is gone. Added again, to what Qt asks, once the
        // window is mapped: X then reports each change from the next one on, but not
        // the state it was mapped in. Until it says otherwise the window counts as
        // seen (at worst it paints for no one, never the other way round).
        if (reinterpret_cast<const xcb_map_notify_event_t*>(event)->window == window_) {
          AddEvents(c_, window_, XCB_EVENT_MASK_VISIBILITY_CHANGE);
          covered_(false);
        }
        break;
      case XCB_VISIBILITY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        if (e->window == window_) covered_(e->state == XCB_VISIBILITY_FULLY_OBSCURED);
        break;
      }
      default:
        break;
    }
    return false;  // Qt sees every event as well
  }

 private:
  xcb_connection_t* c_;
  xcb_window_t window_;
  std::function<void(bool)> covered_;
};

}  // namespace

std::unique_ptr<QAbstractNativeEventFilter> WatchCovered(QWidget& window,
                                                         std::function<void(bool)> covered) {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr) return nullptr;
  auto filter = std::make_unique<TCoverFilter>(x11->connection(), window, std::move(covered));
  qApp->installNativeEventFilter(filter.get());
  return filter;
}

#else

std::unique_ptr<QAbstractNativeEventFilter> WatchCovered(QWidget& /*window*/,
                                                         std::function<void(bool)> /*covered*/) {
  return nullptr;
}

#endif

}  // namespace velmora::qt
