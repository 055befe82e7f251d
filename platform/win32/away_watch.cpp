#include "platform/win32/away_watch.h"

#include <wtsapi32.h>

#include <cstring>

namespace velmora::win32 {
namespace {

// GUID_CONSOLE_DISPLAY_STATE: the display of the session's console is off (0), on (1)
// or dimmed (2). Spelled out: MinGW's import library does not define it.
constexpr GUID kConsoleDisplayState = {
    0x6fe69556, 0x704a, 0x47a0, {0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47}};

}  // namespace

TAwayWatch::~TAwayWatch() {
  Detach();
}

void TAwayWatch::Detach() {
  if (display_notices_ != nullptr) UnregisterPowerSettingNotification(display_notices_);
  if (session_notices_) WTSUnRegisterSessionNotification(window_);
  display_notices_ = nullptr;
  session_notices_ = false;
}

void TAwayWatch::Attach(HWND window) {
  window_ = window;
  session_notices_ = WTSRegisterSessionNotification(window, NOTIFY_FOR_THIS_SESSION) != FALSE;
  display_notices_ =
      RegisterPowerSettingNotification(window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
}

TAwayWatch::TChange TAwayWatch::Read(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled) {
  handled = false;
  const bool was_away = Away();
  if (msg == WM_WTSSESSION_CHANGE) {
    handled = true;
    switch (wParam) {
      case WTS_SESSION_LOCK:
        locked_ = true;
        break;
      case WTS_SESSION_UNLOCK:
        locked_ = false;
        break;
      // A session taken back may still be locked: its unlock comes on its own.
      case WTS_CONSOLE_DISCONNECT:
      case WTS_REMOTE_DISCONNECT:
        disconnected_ = true;
        break;
      case WTS_CONSOLE_CONNECT:
      case WTS_REMOTE_CONNECT:
        disconnected_ = false;
        break;
      default:
        break;
    }
  } else if (msg == WM_POWERBROADCAST && wParam == PBT_POWERSETTINGCHANGE && lParam != 0) {
    const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam);
    if (IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) &&
        setting->DataLength >= sizeof(DWORD)) {
      handled = true;
      DWORD state = 0;
      std::memcpy(&state, setting->Data, sizeof state);
      // Dimmed is still seen.
      display_off_ = state == 0;
    }
  }
  if (Away() == was_away) return TChange::None;
  return Away() ? TChange::Away : TChange::Back;
}

}  // namespace velmora::win32
