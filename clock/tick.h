// The clock's tick, in one place: how long it is, when the next one is due, whether a
// timer came early, what a tick repaints, and how a system's periodic timer serves the
// one-shot tick. A backend gives a one-shot timer and nothing else. No system call here:
// every case can be tested on any machine.
#pragma once

#include <cstdint>
#include <optional>

#include "core/datetime.h"

namespace velmora {

// One tick a second: the second hand moves once a second.
inline constexpr unsigned kTickMs = 1000;
inline constexpr std::uint32_t kTickUs = kTickMs * 1000;

// Delay from the reading `now` to the next tick boundary, to the microsecond; a reading
// right on one waits for the one after.
std::uint32_t NextTickDelayUs(TTimeReading now);

// A delay as a millisecond timer is to be set for it: rounded up, so the timer never
// fires before the boundary, at most a millisecond after it.
unsigned TimerMsFor(std::uint32_t delayUs);

// Whether the readings `a` and `b` fall within one tick: a face drawn from `a` still
// shows `b`, so a timer that fires at `b` came early.
bool SameTick(TDateTime a, TDateTime b);

// Whether a tick at `now` repaints the minute and hour hands as well as the second hand:
// when the minute changed since the reading they were last drawn from, however long ago
// that was.
bool MinuteHandsDue(TDateTime now, TDateTime lastHands);

// The system's timer is periodic and keeps its period from its due time, not from
// when its message was handled. A tick aimed one period on therefore usually finds the
// running timer already there: re-arming it (a kill and a set, each a round trip to
// the window server) is needed only when the aim has moved. Times are milliseconds on
// the clock the system's timers run by. (Windows' timers work this way.)
class TTickTimer {
 public:
  // The system raises shorter delays to this (Windows' USER_TIMER_MINIMUM).
  static constexpr unsigned kMinimumMs = 10;
  // A re-arm leaves the running timer alone when it comes at the aim or at most this
  // much after it: as late as a fresh set rounded up to the millisecond could come, and
  // never before the boundary, where it would wake only to wait for the rest.
  static constexpr double kLateMs = 1.0;

  // A tick asked for `delayUs` (microseconds, to the boundary) from `nowMs`: the period
  // to set the timer to, or nothing when the running timer already comes then.
  std::optional<unsigned> Arm(double nowMs, std::uint32_t delayUs);
  // The system took the period Arm (or RetryDelay) asked for.
  void Armed(double nowMs, unsigned periodMs);
  // The system refused it: no tick is pending, and the one asked for is owed.
  void Refused(double nowMs, unsigned periodMs);

  // The timer's message arrived. Its next due time moves on past `nowMs`: periods missed
  // while the thread was busy come as one message.
  void Fired(double nowMs);
  // After the tick's handler: true when the handler did not re-arm, so the timer is to
  // be stopped (the tick is one shot).
  bool StopAfterTick();

  // While a tick is owed and no timer runs: the delay to set for it now (at least the
  // minimum, as close to the owed time as that allows, never before it).
  std::optional<unsigned> RetryDelay(double nowMs) const;

  bool Running() const { return running_; }
  bool Owed() const { return owed_; }
  // When the running timer comes next.
  double DueMs() const { return due_ms_; }

 private:
  bool running_ = false;
  bool armed_in_tick_ = false;
  bool owed_ = false;
  double period_ms_ = 0;
  double due_ms_ = 0;
  double owed_due_ms_ = 0;
};

}  // namespace velmora
