// The clock's reading of the time of day, from the system it runs on.
#pragma once

#include "core/datetime.h"

namespace velmora {

// Local time of day from the system clock, in [0, 1), to the millisecond, with the
// microseconds past it, in the zone the system has now: a change of zone shows at the
// next reading. Each reading looks at the zone once, so a caller reads once for all it
// does at one moment. Each system's piece is beside its backend (platform/win32,
// platform/posix).
TTimeReading LocalTimeOfDay();

}  // namespace velmora
