/*
 * Both directions go through a whole number of milliseconds in a day, which DecodeTime splits by
 * repeated division and remainder.
 */
#include "core/datetime.h"

#include <cmath>

namespace velmora {

namespace {
constexpr std::int64_t kMsPerDay = 86'400'000;

}  // namespace

TTimeFields DecodeTime(TDateTime value) {
  // Rounding comes before whole days are dropped, so a value a hair under 1.0 becomes 86,400,000
  // and wraps to 00:00:00.000.
  const double scaled = std::fabs(value) * static_cast<double>(kMsPerDay);
  // fmod before the cast: a far-off date must not overflow the integer.
  const double within_day = std::fmod(std::nearbyint(scaled), static_cast<double>(kMsPerDay));
  auto ms = static_cast<std::int64_t>(std::isfinite(within_day) ? within_day : 0.0);
  TTimeFields f;
  f.Hour = static_cast<std::uint16_t>(ms / 3'600'000);
  ms %= 3'600'000;
  f.Min = static_cast<std::uint16_t>(ms / 60'000);
  ms %= 60'000;
  f.Sec = static_cast<std::uint16_t>(ms / 1000);
  f.MSec = static_cast<std::uint16_t>(ms % 1000);
  return f;
}

// Fields are not range-checked: hour 24 gives 1.0, which DecodeTime reads as midnight.
TDateTime EncodeTime(unsigned hour, unsigned min, unsigned sec, unsigned msec) {
  const auto ms = static_cast<std::int64_t>(hour) * 3'600'000 +
                  static_cast<std::int64_t>(min) * 60'000 + static_cast<std::int64_t>(sec) * 1000 +
                  static_cast<std::int64_t>(msec);
  return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

}  // namespace velmora
