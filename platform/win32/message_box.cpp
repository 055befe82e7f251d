#include "platform/win32/message_box.h"

#include "platform/win32/centering.h"

namespace velmora::win32 {

void ShowErrorMessage(HWND owner, const std::wstring& caption, const std::wstring& text) {
  MessageBoxW(owner, text.c_str(), caption.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void ShowCenteredMessage(HWND owner, const std::wstring& caption, const std::wstring& text) {
  const TCenterNextDialog centering(owner);
  // Without an owner, MB_TASKMODAL still keeps the program's windows from input.
  // MB_SETFOREGROUND: opened from the tray menu, the box must not come up behind
  // whatever window the user was in.
  MessageBoxW(owner, text.c_str(), caption.c_str(),
              MB_OK | MB_SETFOREGROUND | (owner ? 0u : MB_TASKMODAL));
}

}  // namespace velmora::win32
