// Time of day as the clock reads it: days as a double, the fraction being the time.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

using TDateTime = double;

struct TTimeFields {
  std::uint16_t Hour = 0;
  std::uint16_t Min = 0;
  std::uint16_t Sec = 0;
  std::uint16_t MSec = 0;
  friend constexpr bool operator==(const TTimeFields&, const TTimeFields&) = default;
};

// value x 86,400,000 rounded to the millisecond (ties to even); a negative value
// decodes from its absolute value; whole days are dropped, however many. Infinities
// and NaN, and values whose product overflows, decode as 00:00:00.000.
TTimeFields DecodeTime(TDateTime value);

// The inverse for whole fields; used to build readings in tools and tests.
TDateTime EncodeTime(unsigned hour, unsigned min, unsigned sec, unsigned msec = 0);

// One reading of the clock: the time of day to the millisecond, which is all the hands
// and the minute rule see, and the microseconds past that millisecond, which only the
// aim of the next tick uses. A bare time of day reads as on its millisecond.
struct TTimeReading {
  TTimeReading(TDateTime time = 0.0, std::uint16_t micro = 0) : Time(time), Micro(micro) {}
  TDateTime Time;
  std::uint16_t Micro;  // 0-999
};

// Where the clock gets its readings: the system's local time in the product
// (platform/local_time.h), a prepared sequence in tests.
using TimeSource = std::function<TTimeReading()>;

}  // namespace velmora
