/*
 * Finds the message boxes of a process, reads what they show and closes them. CompleteBox reads
 * visible dialogs through ReadBox and passes over those still being filled in, and WaitBox polls
 * it until one qualifies or the time runs out. The boxes belong to the clock's process, so one can
 * vanish between two calls here.
 */
#include "tests/wine/boxes.h"

namespace velmora_driver {

BoxView ReadBox(HWND box) {
  BoxView v;
  v.caption = TextOf(box);
  for (HWND c : Children(box)) {
    if (!IsWindowVisible(c)) continue;
    const std::wstring cls = ClassOf(c);
    const LONG style = GetWindowLongW(c, GWL_STYLE);
    if (_wcsicmp(cls.c_str(), L"Static") == 0) {
      if ((style & SS_TYPEMASK) == SS_ICON) {
        // The style alone does not count: the control must also hold an icon. One such control is
        // enough for the whole box.
        v.has_icon = v.has_icon || SendMessageW(c, STM_GETICON, 0, 0) != 0;
      } else {
        const std::wstring t = TextOf(c);
        // The last static with text wins; an empty one leaves the earlier text in place.
        if (!t.empty()) v.text = t;
      }
    } else if (_wcsicmp(cls.c_str(), L"Button") == 0) {
      v.buttons.push_back(TextOf(c));
    }
  }
  return v;
}

std::string ButtonsText(const std::vector<std::wstring>& b) {
  std::string s;
  for (const auto& t : b) s += (s.empty() ? "" : ", ") + Escaped(t);
  return "[" + s + "]";
}

HWND CompleteBox(DWORD pid, const wchar_t* caption) {
  for (HWND w : TopLevelWindows(pid, true)) {
    if (ClassOf(w) != L"#32770") continue;
    // A box is visible before the system has given it its caption, text and buttons
    // (seen under load): only a complete box counts as found.
    const std::wstring title = TextOf(w);
    if (caption ? title != caption : title.empty()) continue;
    const BoxView v = ReadBox(w);
    if (v.text.empty() || v.buttons.empty()) continue;
    return w;
  }
  return nullptr;
}

HWND WaitBox(DWORD pid, const wchar_t* caption, DWORD timeout_ms) {
  HWND found = nullptr;
  // Each poll overwrites `found`, so one that finds no box leaves it null.
  WaitFor([&] { return (found = CompleteBox(pid, caption)) != nullptr; }, timeout_ms);
  return found;
}

bool DismissBox(DWORD pid, HWND box) {
  // Posted, not sent, so the driver does not wait inside the box's own handling of the press.
  PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box) || FindBox(pid) != box; });
}

std::wstring SystemReason(DWORD code) {
  wchar_t* buf = nullptr;
  FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
  std::wstring s = buf ? buf : L"";
  // The system allocated this buffer, so it is freed once copied; if the call failed, `buf` is
  // still null and the reason comes out empty.
  if (buf) LocalFree(buf);
  while (!s.empty() && (s.back() <= L' ' || s.back() == L'.')) s.pop_back();
  return s;
}

}  // namespace velmora_driver
