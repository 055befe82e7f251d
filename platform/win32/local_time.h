// The clock's reading of the time of day on Windows.
#pragma once

#include "core/datetime.h"

namespace velmora::win32 {

// Local time of day, in [0, 1), to the millisecond, as the system keeps it: the
// system's own time-zone setting, read afresh each time. Trap: the C runtime's
// localtime honours a `TZ` variable (MSYS2 shells and others set one) and reads
// the zone once, so a clock on it can show another zone's time and never notices
// the user changing the zone.
TDateTime SystemTimeOfDay();

}  // namespace velmora::win32
