#include "platform/local_time.h"

#include <cstdint>

#include "platform/win32/windows_api.h"

namespace velmora {

TTimeReading LocalTimeOfDay() {
  // As the system keeps it: the system's own time-zone setting, read afresh each time.
  // Trap: the C runtime's localtime honours a `TZ` variable (MSYS2 shells and others
  // set one) and reads the zone once, so a clock on it can show another zone's time and
  // never notices the user changing the zone.
  // One precise reading of the system clock, split once: the local fields from it, and
  // the microseconds from the same value (zones differ by whole minutes, so the part of
  // a second is the same in both). GetLocalTime stops at the millisecond.
  FILETIME precise{};
  GetSystemTimePreciseAsFileTime(&precise);
  SYSTEMTIME utc{};
  SYSTEMTIME now{};
  if (!FileTimeToSystemTime(&precise, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &now)) {
    GetLocalTime(&now);
    return EncodeTime(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  }
  const std::uint64_t ticks =
      (static_cast<std::uint64_t>(precise.dwHighDateTime) << 32) | precise.dwLowDateTime;
  const auto micro = static_cast<std::uint16_t>(ticks / 10 % 1000);  // 100 ns ticks
  return {EncodeTime(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds), micro};
}

}  // namespace velmora
