// Winsock 2 before windows.h, which would bring in the older winsock.h otherwise.
#include <winsock2.h>

#include "tests/wine/observer.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/win32/owned_handle.h"
#include "tests/wine/driver_basics.h"

namespace velmora_driver {

namespace {

struct TSocketTraits {
  using Handle = SOCKET;
  static Handle Empty() noexcept { return INVALID_SOCKET; }
  static void Close(Handle h) noexcept { closesocket(h); }
};
using TOwnedSocket = velmora::win32::TOwned<TSocketTraits>;

std::string g_capture_error;

// Keeps why the last capture failed; each new reason shows once in the output, beside
// the checks that fail for it.
std::nullopt_t Failed(std::string why) {
  if (why != g_capture_error) std::printf("observer: %s\n", why.c_str());
  std::fflush(stdout);
  g_capture_error = std::move(why);
  return std::nullopt;
}

// Where the observer listens: its port on 127.0.0.1 in VELMORA_OBSERVER, which the
// harness sets for the programs it starts beside one.
std::optional<sockaddr_in> ObserverAddress() {
  char text[16];
  const DWORD n = GetEnvironmentVariableA("VELMORA_OBSERVER", text, sizeof text);
  const int port = n > 0 && n < sizeof text ? std::atoi(text) : 0;
  if (port <= 0 || port > 65535) return std::nullopt;
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  at.sin_port = htons(static_cast<u_short>(port));
  return at;
}

// One request, one answer: the observer closes the connection once it has answered.
std::optional<std::string> Ask(const std::string& request) {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) return Failed("no Winsock");
  const auto at = ObserverAddress();
  if (!at) return Failed("no observer: VELMORA_OBSERVER names none");
  const TOwnedSocket s(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP));
  if (!s) return Failed(Fmt("no socket (error %d)", WSAGetLastError()));
  const DWORD timeout_ms = kTimeoutMs;
  setsockopt(s.Get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&timeout_ms),
             sizeof timeout_ms);
  if (connect(s.Get(), reinterpret_cast<const sockaddr*>(&*at), sizeof *at) != 0) {
    return Failed(Fmt("the observer takes no connection (error %d)", WSAGetLastError()));
  }
  // A line this short leaves in one piece.
  if (send(s.Get(), request.data(), static_cast<int>(request.size()), 0) !=
      static_cast<int>(request.size())) {
    return Failed(Fmt("the request was not sent (error %d)", WSAGetLastError()));
  }
  shutdown(s.Get(), SD_SEND);
  std::string answer;
  char buf[16384];
  for (;;) {
    const int n = recv(s.Get(), buf, sizeof buf, 0);
    if (n == 0) break;
    if (n < 0) {
      return Failed(
          Fmt("no whole answer within %lu s (error %d)", kTimeoutMs / 1000, WSAGetLastError()));
    }
    answer.append(buf, static_cast<size_t>(n));
  }
  return answer;
}

// The pixels of a P6 image with 255 levels; nothing for anything else.
std::optional<Image> FromPpm(const std::string& data) {
  int w = 0, h = 0, levels = 0, header = 0;
  if (std::sscanf(data.c_str(), "P6 %d %d %d%n", &w, &h, &levels, &header) != 3 || levels != 255 ||
      w <= 0 || h <= 0) {
    return std::nullopt;
  }
  const size_t at = static_cast<size_t>(header) + 1;  // the one white space after 255
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (data.size() != at + count * 3) return std::nullopt;
  Image img;
  img.w = w;
  img.h = h;
  img.px.resize(count);
  const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + at;
  for (size_t i = 0; i < count; ++i, p += 3) {
    img.px[i] =
        static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
  }
  return img;
}

std::string RectWords(const RECT& r) {
  return Fmt("%ld,%ld,%ld,%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
}

// The client area of `w` in screen coordinates.
std::optional<RECT> ClientOnScreen(HWND w) {
  RECT r{};
  if (!GetClientRect(w, &r)) return std::nullopt;
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace

std::optional<unsigned long> XWindowOf(HWND w) {
  // Wine keeps the X window of each top-level window in this property.
  const auto id = reinterpret_cast<ULONG_PTR>(GetPropW(w, L"__wine_x11_whole_window"));
  if (id == 0) return std::nullopt;
  return static_cast<unsigned long>(id);
}

std::optional<Image> CaptureClient(HWND w) {
  // The observer places the area by the top-level window's X window, which shows either
  // the whole window or only its client area: it is told both.
  const HWND top = GetAncestor(w, GA_ROOT);
  const auto id = top ? XWindowOf(top) : std::nullopt;
  if (!id) return Failed("the window has no X window");
  RECT window{};
  const auto top_client = ClientOnScreen(top);
  const auto area = ClientOnScreen(w);
  if (!GetWindowRect(top, &window) || !top_client || !area) return Failed("no such window");
  const long area_w = area->right - area->left, area_h = area->bottom - area->top;
  if (area_w <= 0 || area_h <= 0) return Failed("the client area is empty");
  const auto answer = Ask(Fmt("capture %lu ", *id) + RectWords(window) + " " +
                          RectWords(*top_client) + " " + RectWords(*area) + "\n");
  if (!answer) return std::nullopt;
  if (answer->rfind("error ", 0) == 0) {
    return Failed(answer->substr(6, answer->find_last_not_of("\r\n") - 5));
  }
  auto img = FromPpm(*answer);
  if (!img || img->w != area_w || img->h != area_h) {
    return Failed(Fmt("the observer's answer is no %ld x %ld image", area_w, area_h));
  }
  return img;
}

const std::string& CaptureError() {
  return g_capture_error;
}

}  // namespace velmora_driver
