// Whether the session's screen saver or locker is on, as it says on the session bus
// (freedesktop's ScreenSaver, and GNOME's, MATE's and Xfce's own): no one sees the clock
// meanwhile, so the tick may leave its face unpainted.
#pragma once

#include <functional>
#include <memory>

class QAction;
class QDBusServiceWatcher;

namespace velmora::qt {

class TScreenSaverWatch {
 public:
  // `changed` hears each change of Active. Without a session bus nothing is watched and
  // the saver is never on.
  explicit TScreenSaverWatch(std::function<void()> changed);
  ~TScreenSaverWatch();
  TScreenSaverWatch(const TScreenSaverWatch&) = delete;
  TScreenSaverWatch& operator=(const TScreenSaverWatch&) = delete;

  bool Active() const;

 private:
  std::unique_ptr<QAction> state_;
  std::unique_ptr<QDBusServiceWatcher> owners_;
};

}  // namespace velmora::qt
