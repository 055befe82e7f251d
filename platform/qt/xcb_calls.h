// The few X calls the Qt backend makes itself, where Qt has no API: replies freed on
// every way out, atoms by name, list properties, and requests to the window manager.
// Only for builds with xcb.
#pragma once

#if defined(VELMORA_HAVE_XCB)

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace velmora::qt {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
// A reply of xcb's, which the caller frees with free().
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

inline xcb_atom_t InternAtom(xcb_connection_t* c, const char* name) {
  const auto length = static_cast<std::uint16_t>(std::char_traits<char>::length(name));
  const XcbReply<xcb_intern_atom_reply_t> reply(
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, length, name), nullptr));
  return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A 32-bit list property (atoms, windows) of type `type`; empty when the window or the
// property is gone. Errors come back here, not to Qt: another program's window may end
// at any moment.
inline std::vector<std::uint32_t> ReadList(xcb_connection_t* c, xcb_window_t window,
                                           xcb_atom_t property, xcb_atom_t type) {
  xcb_generic_error_t* error = nullptr;
  const XcbReply<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(c, xcb_get_property(c, 0, window, property, type, 0, 4096), &error));
  std::free(error);
  if (!reply || reply->format != 32 || reply->type != type) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

// Sets what this connection asks to hear of `window`. Checked: a window that ended in
// between answers with an error, meant for us and not for Qt.
inline void SetEvents(xcb_connection_t* c, xcb_window_t window, std::uint32_t events) {
  std::free(xcb_request_check(
      c, xcb_change_window_attributes_checked(c, window, XCB_CW_EVENT_MASK, &events)));
}

// Adds `events` to what this connection asks of `window` (for Qt's own windows, to
// what Qt asks), and returns what it asked before.
inline std::uint32_t AddEvents(xcb_connection_t* c, xcb_window_t window, std::uint32_t events) {
  xcb_generic_error_t* error = nullptr;
  const XcbReply<xcb_get_window_attributes_reply_t> now(
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), &error));
  std::free(error);
  if (!now) return 0;
  SetEvents(c, window, now->your_event_mask | events);
  return now->your_event_mask;
}

// Sends a window manager request about `window` to the root window, where the window
// manager listens.
inline void SendRootMessage(xcb_connection_t* c, xcb_window_t root, xcb_window_t window,
                            xcb_atom_t type, const std::array<std::uint32_t, 5>& data) {
  if (type == XCB_ATOM_NONE) return;
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = type;
  std::copy(data.begin(), data.end(), message.data.data32);
  xcb_send_event(c, 0, root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_flush(c);
}

}  // namespace velmora::qt

#endif
