// One tick's work beside the floor of copying the same surface's bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "clock/dial.h"
#include "clock/face.h"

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

}  // namespace
}  // namespace velmora
