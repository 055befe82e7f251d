/*
 * Works out tick boundaries from the time of day and tracks a periodic timer that serves one tick
 * at a time. For each message Fired comes first, then the handler may call Arm, and a returned
 * period is answered with Armed or Refused; StopAfterTick comes last, as it reads the flag Fired
 * clears and Arm sets.
 */
#include "clock/tick.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace velmora {

namespace {

// The milliseconds of the day a reading falls in.
std::uint32_t DayMs(TDateTime t) {
  const TTimeFields f = DecodeTime(t);
  return ((f.Hour * 60U + f.Min) * 60U + f.Sec) * 1000U + f.MSec;
}

}  // namespace

std::uint32_t NextTickDelayUs(TTimeReading now) {
  // At 250 ms and 400 us into a second this is 250400, leaving 749600. Capping Micro at 999 keeps
  // it below kTickUs, so the delay is never zero.
  const std::uint32_t into =
      DayMs(now.Time) % kTickMs * 1000U + std::min<std::uint32_t>(now.Micro, 999U);
  return kTickUs - into;
}

unsigned TimerMsFor(std::uint32_t delayUs) {
  return (delayUs + 999U) / 1000U;
}

bool SameTick(TDateTime a, TDateTime b) {
  return DayMs(a) / kTickMs == DayMs(b) / kTickMs;
}

bool MinuteHandsDue(TDateTime now, TDateTime lastHands) {
  return DecodeTime(now).Min != DecodeTime(lastHands).Min;
}

std::optional<unsigned> TTickTimer::Arm(double nowMs, std::uint32_t delayUs) {
  armed_in_tick_ = true;
  const unsigned period = std::max(TimerMsFor(delayUs), kMinimumMs);
  // How far the running timer's next due time lies past the boundary aimed at.
  const double behind = due_ms_ - (nowMs + delayUs / 1000.0);
  if (running_ && behind >= 0 && behind <= kLateMs) {
    owed_ = false;
    return std::nullopt;
  }
  return period;
}

void TTickTimer::Armed(double nowMs, unsigned periodMs) {
  running_ = true;
  owed_ = false;
  period_ms_ = periodMs;
  due_ms_ = nowMs + periodMs;
}

void TTickTimer::Refused(double nowMs, unsigned periodMs) {
  running_ = false;
  owed_ = true;
  owed_due_ms_ = nowMs + periodMs;
}

void TTickTimer::Fired(double nowMs) {
  // A zero period would never move the due time, and the loop would not end.
  if (period_ms_ > 0) {
    do {
      due_ms_ += period_ms_;
    } while (due_ms_ <= nowMs);
  }
  armed_in_tick_ = false;
}

bool TTickTimer::StopAfterTick() {
  if (armed_in_tick_ || !running_) return false;
  running_ = false;
  return true;
}

std::optional<unsigned> TTickTimer::RetryDelay(double nowMs) const {
  if (!owed_ || running_) return std::nullopt;
  const double left = owed_due_ms_ - nowMs;
  return left > kMinimumMs ? static_cast<unsigned>(std::ceil(left)) : kMinimumMs;
}

}  // namespace velmora
