#include "platform/local_time.h"

#include "platform/win32/windows_api.h"

namespace velmora {

TDateTime LocalTimeOfDay() {
  // As the system keeps it: the system's own time-zone setting, read afresh each time.
  // Trap: the C runtime's localtime honours a `TZ` variable (MSYS2 shells and others
  // set one) and reads the zone once, so a clock on it can show another zone's time and
  // never notices the user changing the zone.
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return EncodeTime(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

}  // namespace velmora
