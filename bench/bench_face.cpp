// One tick's work beside the floor of copying the same surface's bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "clock/dial.h"
#include "clock/face.h"
#include "clock/geometry.h"

namespace velmora {
namespace {

TBitmap Picture() {
  TBitmap p(64, 48);
  for (int y = 0; y < p.Height(); ++y)
    for (int x = 0; x < p.Width(); ++x)
      p.SetPixel(
          x, y, RGBColor(static_cast<std::uint8_t>(x * 4), static_cast<std::uint8_t>(y * 5), 0x80));
  return p;
}

// Dial copy plus the six hand strokes: what one paint of the window costs.
void BM_ComposeFace(benchmark::State& state) {
  TDateTime t = EncodeTime(10, 10, 30);
  ClockFace face([&t] { return t; });
  face.BackBitmap = Picture();
  face.DrawDial();
  TBitmap target(DesignClientWidth, DesignClientHeight);
  for (auto _ : state) {
    face.PaintFace(target);
    benchmark::DoNotOptimize(target.Row(0));
    t += 1.0 / 86400.0;  // a new second each round, so the hands move as they do in use
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(target.Pixels().size() * sizeof(TColor)));
}
BENCHMARK(BM_ComposeFace);

// Painting the dial face: done once per picture, not per tick.
void BM_DrawDial(benchmark::State& state) {
  const TBitmap picture = Picture();
  TBitmap surface(DesignClientWidth, DesignClientHeight);
  TCanvas canvas(surface);
  for (auto _ : state) {
    DrawDial(canvas, picture);
    benchmark::DoNotOptimize(surface.Row(0));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(surface.Pixels().size() * sizeof(TColor)));
}
BENCHMARK(BM_DrawDial);

// The floor: a plain copy of the client surface's bytes.
void BM_MemcpySurface(benchmark::State& state) {
  const std::vector<TColor> src(DesignClientWidth * DesignClientHeight, clWhite);
  std::vector<TColor> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(TColor));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(src.size() * sizeof(TColor)));
}
BENCHMARK(BM_MemcpySurface);

// `work` (one round of the thing measured) beside a memcpy of `source`, the face's whole
// surface, in alternating batches within one run, so the machine's load weighs on both
// alike. The counters: `name`_ns and memcpy_ns a round, from the fastest batch of each,
// and their ratio `name`_vs_memcpy.
template <typename Work>
void BesideMemcpy(benchmark::State& state, int batch, const char* name, const TBitmap& source,
                  Work work) {
  using Clock = std::chrono::steady_clock;
  TBitmap copy(source.Width(), source.Height());
  const std::size_t bytes = copy.Pixels().size() * sizeof(TColor);
  auto best_work = Clock::duration::max();
  auto best_memcpy = Clock::duration::max();
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < batch; ++i) work();
    best_work = std::min(best_work, Clock::now() - start);
    start = Clock::now();
    for (int i = 0; i < batch; ++i) {
      std::memcpy(copy.Row(0), source.Row(0), bytes);
      benchmark::DoNotOptimize(copy.Row(0));
      benchmark::ClobberMemory();
    }
    best_memcpy = std::min(best_memcpy, Clock::now() - start);
  }
  const auto ns = [batch](Clock::duration d) {
    return std::chrono::duration<double, std::nano>(d).count() / batch;
  };
  const std::string n = name;
  state.counters[n + "_ns"] = ns(best_work);
  state.counters["memcpy_ns"] = ns(best_memcpy);
  state.counters[n + "_vs_memcpy"] = ns(best_work) / ns(best_memcpy);
}

// Composing the whole face beside a memcpy of the same surface: the figure the face's
// cost is judged by, at each display scale (the argument, in percent), against the copy
// of that scale's surface.
void BM_ComposeVsMemcpy(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100.0;
  const int w = DeviceExtent(DesignClientWidth, scale);
  const int h = DeviceExtent(DesignClientHeight, scale);
  TDateTime t = EncodeTime(10, 10, 30);
  ClockFace face([&t] { return t; }, w, h, scale);
  face.BackBitmap = Picture();
  face.DrawDial();
  TBitmap target(w, h);
  BesideMemcpy(state, 64, "compose", target, [&] {
    face.PaintFace(target);
    benchmark::DoNotOptimize(target.Row(0));
    benchmark::ClobberMemory();
    t += 1.0 / 86400.0;
  });
}
BENCHMARK(BM_ComposeVsMemcpy)->Arg(100)->Arg(150)->Arg(200)->MinTime(1.0);

// A tick's change (the dial put back under the hands' old places, the hands drawn again,
// in the device's pixel order) beside a memcpy of the whole face, the floor of
// any tick that sends all of it. Each round is one tick: a new second, and a new minute
// every 60th, so the minute and hour hands' boxes count as often as they come in use.
// changed_pixels is the average area a tick sends.
void BM_TickChangeVsMemcpy(benchmark::State& state) {
  const double scale = static_cast<double>(state.range(0)) / 100.0;
  const int w = DeviceExtent(DesignClientWidth, scale);
  const int h = DeviceExtent(DesignClientHeight, scale);
  TDateTime t = EncodeTime(10, 10, 30);
  ClockFace face([&t] { return t; }, w, h, scale);
  face.BackBitmap = Picture();
  face.DrawDial();
  face.ComposeFrame({w, h}, clWhite);
  std::int64_t changed = 0;
  std::int64_t ticks = 0;
  BesideMemcpy(state, 60, "tick", face.Frame().Pixels, [&] {
    t += 1.0 / 86400.0;
    const TFrame frame = face.ComposeFrame({w, h}, clWhite);
    benchmark::DoNotOptimize(frame.Pixels.Row(0));
    benchmark::ClobberMemory();
    for (const TRect& b : frame.Changed)
      changed += std::int64_t{b.Right - b.Left} * (b.Bottom - b.Top);
    ++ticks;
  });
  state.counters["changed_pixels"] = static_cast<double>(changed) / static_cast<double>(ticks);
  state.counters["face_pixels"] = static_cast<double>(w) * h;
}
BENCHMARK(BM_TickChangeVsMemcpy)->Arg(100)->Arg(200)->MinTime(1.0);

}  // namespace
}  // namespace velmora
