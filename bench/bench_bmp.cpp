// Decode speed of the bitmap reader for large pictures, each beside a memcpy of the
// same file bytes (the floor any decoder of that file stands on), the cost of
// refusing hostile headers that claim enormous pictures, and the time and peak heap
// of loading files far larger than the picture they hold.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/byte_order.h"
#include "core/error.h"
#include "platform/file_read.h"

// Heap bytes in use and their high-water mark, for the peak-memory counters. Every
// allocation of the benchmark binary goes through here.
namespace {
std::atomic<std::size_t> g_heapLive{0};
std::atomic<std::size_t> g_heapPeak{0};
}  // namespace

// Trap: once these are inlined into a caller, GCC sees a new-expression's pointer
// reach free() (or malloc()'s reach operator delete) and warns of a mismatch; kept out
// of line, each is only the other's pair.
[[gnu::noinline]] void* operator new(std::size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  const std::size_t live = g_heapLive += malloc_usable_size(p);
  std::size_t peak = g_heapPeak.load();
  while (live > peak && !g_heapPeak.compare_exchange_weak(peak, live)) {
  }
  return p;
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  if (p == nullptr) return;
  g_heapLive -= malloc_usable_size(p);
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  operator delete(p);
}

namespace {

using velmora::Put16;
using velmora::Put32;
using velmora::TBitmap;
using Bytes = std::vector<std::uint8_t>;

constexpr int kSide = 2048;

Bytes Header(int width, int height, unsigned bits, std::uint32_t compression, std::uint32_t colours,
             std::size_t pixelBytes) {
  const std::uint32_t off = 14 + 40 + 4 * colours;
  Bytes b{'B', 'M'};
  Put32(b, static_cast<std::uint32_t>(off + pixelBytes));
  Put32(b, 0);
  Put32(b, off);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, compression);
  for (int i = 0; i < 3; ++i) Put32(b, 0);
  Put32(b, colours);
  Put32(b, 0);
  for (std::uint32_t i = 0; i < colours; ++i) Put32(b, i * 0x010203u);
  return b;
}

// A smooth gradient with some texture, like a photograph's rows.
Bytes Make24() {
  const std::size_t stride = (kSide * 3 + 3) / 4 * 4;
  Bytes f = Header(kSide, kSide, 24, 0, 0, stride * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      f.push_back(static_cast<std::uint8_t>(x + y));
      f.push_back(static_cast<std::uint8_t>(x ^ y));
      f.push_back(static_cast<std::uint8_t>(y * 3));
    }
    f.resize(f.size() + stride - kSide * 3, 0);
  }
  return f;
}

Bytes Make8() {
  Bytes f = Header(kSide, kSide, 8, 0, 256, std::size_t{kSide} * kSide);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) f.push_back(static_cast<std::uint8_t>((x / 3) ^ y));
  }
  return f;
}

// Runs of 1 to 32 pixels with an absolute stretch now and then, as paint programs
// write flat-coloured pictures.
Bytes MakeRle8() {
  Bytes data;
  for (int y = 0; y < kSide; ++y) {
    int x = 0;
    unsigned k = static_cast<unsigned>(y);
    while (x < kSide) {
      k = k * 1103515245u + 12345u;
      if ((k >> 16) % 8 == 0 && kSide - x >= 6) {
        data.insert(data.end(), {0, 6});
        for (int i = 0; i < 6; ++i) data.push_back(static_cast<std::uint8_t>(k >> (i + 8)));
        x += 6;
      } else {
        const int run = std::min(static_cast<int>(1 + (k >> 20) % 32), kSide - x);
        data.push_back(static_cast<std::uint8_t>(run));
        data.push_back(static_cast<std::uint8_t>(k >> 24));
        x += run;
      }
    }
    data.insert(data.end(), {0, 0});
  }
  data.insert(data.end(), {0, 1});
  Bytes f = Header(kSide, kSide, 8, 1, 256, data.size());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

void Decode(benchmark::State& state, const Bytes& file) {
  TBitmap pic;
  for (auto _ : state) {
    velmora::DecodeBmp(file, pic);
    benchmark::DoNotOptimize(pic.Pixels().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSide * kSide / 1e6, benchmark::Counter::kIsRate);
}

void Copy(benchmark::State& state, const Bytes& file) {
  Bytes to(file.size());
  for (auto _ : state) {
    std::memcpy(to.data(), file.data(), file.size());
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(file.size()));
}

const Bytes& File24() {
  static const Bytes f = Make24();
  return f;
}
const Bytes& File8() {
  static const Bytes f = Make8();
  return f;
}
const Bytes& FileRle8() {
  static const Bytes f = MakeRle8();
  return f;
}

void BM_DecodeBmp24(benchmark::State& s) {
  Decode(s, File24());
}
void BM_MemcpyBmp24(benchmark::State& s) {
  Copy(s, File24());
}
void BM_DecodeBmp8(benchmark::State& s) {
  Decode(s, File8());
}
void BM_MemcpyBmp8(benchmark::State& s) {
  Copy(s, File8());
}
void BM_DecodeBmpRle8(benchmark::State& s) {
  Decode(s, FileRle8());
}
void BM_MemcpyBmpRle8(benchmark::State& s) {
  Copy(s, FileRle8());
}
BENCHMARK(BM_DecodeBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyBmp24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmp8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyBmp8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBmpRle8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyBmpRle8)->Unit(benchmark::kMillisecond);

// Headers claiming 3,000,000 x 2,000,000 pixels: refused in nanoseconds, so nothing
// of the claimed 24 GB is allocated or touched.
void Refuse(benchmark::State& state, const Bytes& file) {
  TBitmap pic;
  for (auto _ : state) {
    try {
      velmora::DecodeBmp(file, pic);
    } catch (const velmora::EVelmoraError& e) {
      benchmark::DoNotOptimize(e.what());
    }
  }
}
void BM_RefuseHugeClaim24Bytes(benchmark::State& s) {
  Bytes f = Header(3'000'000, 2'000'000, 24, 0, 0, 0);
  f.resize(24);
  Refuse(s, f);
}
void BM_RefuseHugeClaimWholeHeader(benchmark::State& s) {
  Refuse(s, Header(3'000'000, 2'000'000, 24, 0, 0, 0));
}
void BM_RefuseMaxSizeWithoutPixels(benchmark::State& s) {
  Refuse(s, Header(16384, 16384, 24, 0, 0, 0));
}
BENCHMARK(BM_RefuseHugeClaim24Bytes);
BENCHMARK(BM_RefuseHugeClaimWholeHeader);
BENCHMARK(BM_RefuseMaxSizeWithoutPixels);

// The issue a user met: a 1 GiB file that is no bitmap, and a 100 x 100 bitmap with a
// 1 GiB tail. Both are written as sparse files into a temporary folder at the first
// run and removed at exit. "peak_heap_MiB" is the most heap one load held beyond what
// was in use before it.
class BigFiles {
 public:
  BigFiles() {
    dir_ = std::filesystem::temp_directory_path() /
           ("velmora-bench-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
    const std::string text = "GIF89a and then a gigabyte of nothing in particular.";
    Sparse(NotBitmap(), Bytes(text.begin(), text.end()));
    const std::size_t stride = (100 * 3 + 3) / 4 * 4;
    Bytes small = Header(100, 100, 24, 0, 0, stride * 100);
    small.resize(small.size() + stride * 100, 0x7F);
    Sparse(LongTail(), small);
  }
  ~BigFiles() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::string NotBitmap() const { return (dir_ / "not-a-bitmap.bmp").string(); }
  std::string LongTail() const { return (dir_ / "long-tail.bmp").string(); }

 private:
  static void Sparse(const std::string& path, const Bytes& head) {
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(head.data()),
                static_cast<std::streamsize>(head.size()));
    }
    std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
  }
  std::filesystem::path dir_;
};

const BigFiles& Big() {
  static const BigFiles files;
  return files;
}

void Load(benchmark::State& state, const std::string& path) {
  TBitmap pic;
  std::size_t most = 0;
  for (auto _ : state) {
    const std::size_t before = g_heapLive.load();
    g_heapPeak = before;
    try {
      velmora::LoadPictureFile(path, pic);
    } catch (const velmora::EVelmoraError& e) {
      benchmark::DoNotOptimize(e.what());
    }
    most = std::max(most, g_heapPeak.load() - before);
  }
  state.counters["peak_heap_MiB"] = static_cast<double>(most) / (1 << 20);
}
void BM_LoadGibibyteNonBitmap(benchmark::State& s) {
  Load(s, Big().NotBitmap());
}
void BM_Load100x100WithGibibyteTail(benchmark::State& s) {
  Load(s, Big().LongTail());
}
BENCHMARK(BM_LoadGibibyteNonBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load100x100WithGibibyteTail)->Unit(benchmark::kMillisecond);

// 60 bytes of run-length data claiming 16384 x 16384 pixels, cut short after one run.
void BM_RefuseCutRle8Claiming16384Square(benchmark::State& state) {
  Bytes f = Header(16384, 16384, 8, 1, 1, 2);
  f.insert(f.end(), {255, 0});
  TBitmap pic;
  std::size_t most = 0;
  for (auto _ : state) {
    const std::size_t before = g_heapLive.load();
    g_heapPeak = before;
    try {
      velmora::DecodeBmp(f, pic);
    } catch (const velmora::EVelmoraError& e) {
      benchmark::DoNotOptimize(e.what());
    }
    most = std::max(most, g_heapPeak.load() - before);
  }
  state.counters["peak_heap_MiB"] = static_cast<double>(most) / (1 << 20);
}
BENCHMARK(BM_RefuseCutRle8Claiming16384Square)->Unit(benchmark::kMillisecond);

}  // namespace
