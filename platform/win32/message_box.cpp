#include "platform/win32/message_box.h"

#include "platform/win32/centering.h"

namespace velmora::win32 {
namespace {

void ShowBox(HWND owner, HWND clock, const std::wstring& caption, const std::wstring& text,
             UINT kind) {
  const TCenterNextDialog centering(clock);
  // Without an owner, MB_TASKMODAL still keeps the program's windows from input.
  // MB_SETFOREGROUND: opened from the tray menu, the box must not come up behind
  // whatever window the user was in.
  MessageBoxW(owner, text.c_str(), caption.c_str(),
              MB_OK | kind | MB_SETFOREGROUND | (owner ? 0u : MB_TASKMODAL));
}

}  // namespace

void ShowErrorMessage(HWND owner, HWND clock, const std::wstring& caption,
                      const std::wstring& text) {
  ShowBox(owner, clock, caption, text, MB_ICONERROR);
}

void ShowCenteredMessage(HWND owner, HWND clock, const std::wstring& caption,
                         const std::wstring& text) {
  ShowBox(owner, clock, caption, text, 0);
}

}  // namespace velmora::win32
