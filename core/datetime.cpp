#include "core/datetime.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace velmora {

namespace {
constexpr std::int64_t kMsPerDay = 86'400'000;
}

TTimeFields DecodeTime(TDateTime value) {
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

TDateTime EncodeTime(unsigned hour, unsigned min, unsigned sec, unsigned msec) {
  const auto ms = static_cast<std::int64_t>(hour) * 3'600'000 +
                  static_cast<std::int64_t>(min) * 60'000 + static_cast<std::int64_t>(sec) * 1000 +
                  static_cast<std::int64_t>(msec);
  return static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

TDateTime Time() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t secs = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &secs);
#else
  localtime_r(&secs, &local);
#endif
  return EncodeTime(static_cast<unsigned>(local.tm_hour), static_cast<unsigned>(local.tm_min),
                    static_cast<unsigned>(local.tm_sec), static_cast<unsigned>(ms < 0 ? 0 : ms));
}

}  // namespace velmora
