// The tray icon and the popup menu it opens.
#pragma once

#include <string>
#include <vector>

#include "core/types.h"

namespace velmora {

class ITray {
 public:
  virtual ~ITray() = default;

  // Puts the clock's icon, with the application's picture and `tip`, in the tray, or
  // finds it there still (a tray built anew may have kept it). True when the tray has
  // the icon afterwards; false when there is no tray to hold it (yet): a tray that turns
  // up later is told as OnTrayAppeared.
  virtual bool ShowTrayIcon(const std::string& tip) = 0;
  // Takes the icon out of the tray.
  virtual void RemoveTrayIcon() = 0;
  // The menu's captions, handed over before the icon is shown, for a tray that shows the
  // icon's menu itself (a status-notifier host); its choice arrives as OnMenuCommand
  // too. A tray that only asks for PopupMenu ignores them.
  virtual void SetTrayMenu(const std::vector<std::string>& /*captions*/) {}
  // Where the pointer is: the menu opens there.
  virtual TPoint CursorPos() const = 0;
  // Shows the menu at the screen point, in front, so that a click elsewhere closes it,
  // and returns when it has closed; the chosen item then arrives as a separate
  // OnMenuCommand.
  virtual void PopupMenu(const std::vector<std::string>& captions, TPoint at) = 0;
};

}  // namespace velmora
