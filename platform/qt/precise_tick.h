// A one-shot timer to the microsecond, for the tick: Qt 6.4's timers take whole
// milliseconds, so one aimed at a second boundary comes up to a millisecond after it.
// A timerfd wakes the event loop through its descriptor, as any other event does: no
// thread, no polling, and nested loops (a box, a dialog, the menu) serve it too.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace velmora::qt {

class TPreciseTick {
 public:
  // `fired` runs on the loop's thread when the timer comes due.
  explicit TPreciseTick(std::function<void()> fired);
  ~TPreciseTick();
  TPreciseTick(const TPreciseTick&) = delete;
  TPreciseTick& operator=(const TPreciseTick&) = delete;

  // Whether the system gave the timer; without it the caller uses a Qt timer.
  bool Available() const { return fd_ >= 0; }
  // Arms the timer `delayUs` from now, replacing a pending arm; false when the system
  // refuses.
  bool Start(std::uint32_t delayUs);
  void Stop();

 private:
  void Readable();

  int fd_ = -1;
  std::function<void()> fired_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace velmora::qt
