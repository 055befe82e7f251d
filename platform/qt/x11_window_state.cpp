#include "platform/qt/x11_window_state.h"

#include <QGuiApplication>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#if defined(VELMORA_HAVE_XCB)
#include <xcb/xcb.h>
#endif
#if defined(VELMORA_HAVE_XCB_SHAPE)
#include <xcb/shape.h>
#endif

namespace velmora::qt {

#if defined(VELMORA_HAVE_XCB)

namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  const auto length = static_cast<std::uint16_t>(std::char_traits<char>::length(name));
  const XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, length, name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

}  // namespace

void MarkWindowStates(QWidget& widget) {
  // Qt::Tool makes a utility window, which window managers such as openbox still list
  // in a taskbar; Qt has no flag for the skip states, so they are set here. Qt keeps
  // states it finds on an unmapped window when it adds its own (the "above" state), but
  // adds them only in show(), which may come after the window was mapped: "above" goes
  // on here too.
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || widget.isVisible()) return;
  xcb_connection_t* c = x11->connection();
  const auto window = static_cast<xcb_window_t>(widget.winId());
  const xcb_atom_t state = InternAtom(c, "_NET_WM_STATE");
  std::vector<xcb_atom_t> wanted{InternAtom(c, "_NET_WM_STATE_SKIP_TASKBAR"),
                                 InternAtom(c, "_NET_WM_STATE_SKIP_PAGER")};
  if (widget.windowFlags() & Qt::WindowStaysOnTopHint) {
    wanted.push_back(InternAtom(c, "_NET_WM_STATE_ABOVE"));
  }
  if (state == XCB_ATOM_NONE ||
      std::find(wanted.begin(), wanted.end(), XCB_ATOM_NONE) != wanted.end()) {
    return;
  }

  std::vector<xcb_atom_t> atoms;
  const XcbReply<xcb_get_property_reply_t> current(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, state, XCB_ATOM_ATOM, 0, 1024), nullptr));
  if (current && current->format == 32 && current->type == XCB_ATOM_ATOM) {
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(current.get()));
    atoms.assign(data, data + xcb_get_property_value_length(current.get()) / 4);
  }
  for (const xcb_atom_t a : wanted) {
    if (std::find(atoms.begin(), atoms.end(), a) == atoms.end()) atoms.push_back(a);
  }
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, state, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(atoms.size()), atoms.data());
  xcb_flush(c);
}

#else

void MarkWindowStates(QWidget& /*widget*/) {}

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
