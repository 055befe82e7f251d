/*
 * Turns the system's local wall-clock time into a fraction of a day: 18:00 gives 0.75.
 */
#include "platform/win32/local_time.h"

#include "platform/win32/windows_api.h"

namespace velmora::win32 {

TDateTime SystemTimeOfDay() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return EncodeTime(now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
}

}  // namespace velmora::win32
