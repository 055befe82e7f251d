// Reading and using the tray menu; its captions come from inside the clock through
// velmora_probe.dll.
#pragma once

#include "tests/wine/driver_windows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/wine/driver_basics.h"
#include "tests/wine/menu_captions.h"  // kMenuItems: each item's name and caption
#include "tests/wine/process_windows.h"

namespace velmora_driver {

// The menu's captions, top to bottom.
inline const std::vector<std::wstring> kMenuCaptions = [] {
  std::vector<std::wstring> captions;
  for (const MenuCaption& c : kMenuItems) captions.push_back(c.caption);
  return captions;
}();

// The caption of the item the form names `item`; an item the list lacks is a fault of
// the list, which the unit tests check against the form.
inline std::wstring CaptionOf(const wchar_t* item) {
  const auto it = std::find_if(kMenuItems.begin(), kMenuItems.end(),
                               [&](const MenuCaption& c) { return c.item == item; });
  return it == kMenuItems.end() ? std::wstring() : it->caption;
}

// The captions of the items the scenarios choose, by the items' names: they are then
// found in the open menu by caption, wherever they are.
inline const std::wstring kHandColourItem = CaptionOf(L"HandleColor");
inline const std::wstring kPictureItem = CaptionOf(L"Back");
inline const std::wstring kAboutItem = CaptionOf(L"N1");
inline const std::wstring kShowItem = CaptionOf(L"open1");
inline const std::wstring kExitItem = CaptionOf(L"exit1");

struct MenuView {
  HMENU menu = nullptr;
  std::string error;  // why the items could not be read
  std::vector<std::wstring> items;
  std::vector<UINT> ids;
  std::vector<UINT> states;  // GetMenuState's flags
  std::vector<RECT> rects;   // on the screen

  // The position of the item with this caption, if the menu has one.
  std::optional<std::size_t> Find(const std::wstring& caption) const;
  // The items' captions, readable in a log.
  std::string Listed() const;
};

std::wstring ProbePath();

// Reads the items of the clock's open popup menu. Only the owning process can read a
// menu under Wine, so velmora_probe.dll is loaded into the clock with a remote
// LoadLibraryW (kernel32 sits at the same address in every process) and answers
// through a named shared section.
MenuView ReadMenu(HANDLE process, DWORD pid, HWND menu_window);
MenuView ReadMenu(DWORD pid, HWND menu_window);

// Makes the clock's next `count` calls of SetTimer fail, through the probe, which then
// stays in the clock. Returns an error text, empty on success.
std::string RefuseTimers(HANDLE process, DWORD pid, int count);

// Trap (Wine): a change of focus reaches each program as X events, read when its
// thread next looks at its queue; one still on its way when the clock's menu opens (a
// dialog just closed, a window just shown) ends the menu, as Wine ends a menu whose
// owner lost the focus. A user's hand is never that quick. Waits until the X server's
// focus is on Wine's foreground window, handling the driver's own messages meanwhile;
// false when it did not settle within 5 s.
bool WaitFocusSettled();

// Opens the tray menu as a left press on the icon does, once the focus has settled,
// and waits for it.
HWND OpenTrayMenu(DWORD pid, HWND clock);

bool CloseMenuWithEscape(DWORD pid, HWND menu);

// Picks the item with this caption with the keyboard, read from the open menu: Down from
// no selection lands on the first item, and each Down steps over separators. A menu with
// no such item is a failed check, and is closed.
bool ChooseMenuItem(DWORD pid, HWND menu, const std::wstring& caption);

// Picks the item with this caption and waits until `done` holds (a box, a dialog, the
// clock's end). Trap: a focus change still on its way can end the menu after the keys
// were posted and before its loop read them; the clock then opens the menu again (a
// menu ended with no key or press of the user's, at most three openings in all) and the
// keys are lost with the first. The item is chosen again on each menu that comes back.
bool ChooseMenuItemUntil(DWORD pid, HWND menu, const std::wstring& caption,
                         const std::function<bool()>& done, DWORD timeout_ms = kTimeoutMs);

// Where the item with this caption lies on the screen in the open menu, for a real
// click; nothing (and a failed check) when the menu has no such item.
std::optional<RECT> MenuItemRect(DWORD pid, HWND menu, const std::wstring& caption);

}  // namespace velmora_driver
