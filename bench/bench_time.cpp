// The clock's reading of the time, once a tick: what looking at the zone again costs
// beside the bare conversion it did before (which kept the zone it read first).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "core/datetime.h"
#include "platform/local_time.h"

namespace velmora {
namespace {

// The reading as the clock makes it: with TZ unset, glibc stats /etc/localtime.
void BM_TimeReading(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(LocalTimeOfDay());
}
BENCHMARK(BM_TimeReading);

#ifndef _WIN32
// With TZ naming a zone file, the clock stats that file itself.
void BM_TimeReadingTzFile(benchmark::State& state) {
  const char* was = std::getenv("TZ");
  const std::optional<std::string> saved = was ? std::optional<std::string>(was) : std::nullopt;
  setenv("TZ", ":/etc/localtime", 1);
  for (auto _ : state) benchmark::DoNotOptimize(LocalTimeOfDay());
  if (saved) {
    setenv("TZ", saved->c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}
BENCHMARK(BM_TimeReadingTzFile);
#endif

// The floor: the system clock and localtime_r alone, the zone never looked at again.
void BM_ReadingWithoutZoneCheck(benchmark::State& state) {
  for (auto _ : state) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &secs);
#else
    localtime_r(&secs, &local);
#endif
    benchmark::DoNotOptimize(local);
  }
}
BENCHMARK(BM_ReadingWithoutZoneCheck);

}  // namespace
}  // namespace velmora
