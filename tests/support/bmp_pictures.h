// Bitmap files made in memory for the reader's tests: every depth, both row orders and
// run-length data, their pixels from a fixed generator so each run sees the same files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/bmp_reader.h"
#include "core/byte_order.h"
#include "core/error.h"

namespace velmora::testing {

using Bytes = std::vector<std::uint8_t>;

using velmora::Put16;
using velmora::Put32;

// A small linear congruential generator: the same pictures on every run.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next(std::uint32_t below) {
    state_ = state_ * 1664525u + 1013904223u;
    return (state_ >> 8) % below;
  }
  std::uint8_t Byte() { return static_cast<std::uint8_t>(Next(256)); }

 private:
  std::uint32_t state_;
};

struct Picture {
  std::string name;
  int width = 0;
  int height = 0;  // negative: top-down rows
  unsigned bits = 8;
  std::uint32_t compression = 0;
  Bytes data;  // the pixel data as the file holds it

  // A 40-byte info header, masks for bit fields, a full colour table below 16 bits.
  Bytes File(std::uint32_t seed) const {
    Noise n(seed);
    Bytes tail;
    if (compression == 3) {
      for (std::uint32_t m : bits == 16 ? std::vector<std::uint32_t>{0xF800, 0x07E0, 0x001F}
                                        : std::vector<std::uint32_t>{0xFF, 0xFF00, 0xFF0000}) {
        Put32(tail, m);
      }
    }
    if (bits <= 8) {
      for (unsigned i = 0; i < (1u << bits) * 4; ++i) tail.push_back(n.Byte());
    }
    Bytes f = {'B', 'M'};
    Put32(f, 0);
    Put32(f, 0);
    Put32(f, 14 + 40 + static_cast<std::uint32_t>(tail.size()));
    Put32(f, 40);
    Put32(f, static_cast<std::uint32_t>(width));
    Put32(f, static_cast<std::uint32_t>(height));
    Put16(f, 1);
    Put16(f, bits);
    Put32(f, compression);
    for (int i = 0; i < 5; ++i) Put32(f, 0);
    f.insert(f.end(), tail.begin(), tail.end());
    f.insert(f.end(), data.begin(), data.end());
    return f;
  }
};

inline Picture Plain(const std::string& name, int width, int height, unsigned bits,
                     std::uint32_t seed, std::uint32_t compression = 0) {
  Noise n(seed);
  Picture p{name, width, height, bits, compression, {}};
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  p.data.resize(stride * static_cast<std::size_t>(std::abs(height)));
  for (auto& b : p.data) b = n.Byte();
  return p;
}

// Runs, absolute runs, line ends and deltas at random, and an end of bitmap unless
// the codes run out first (then the rest of the picture is the codes' last rows).
inline Picture RunLength(const std::string& name, int width, int height, bool four,
                         std::uint32_t seed, int codes) {
  Noise n(seed);
  Picture p{name, width, height, four ? 4u : 8u, four ? 2u : 1u, {}};
  Bytes& d = p.data;
  for (int i = 0; i < codes; ++i) {
    const std::uint32_t kind = n.Next(20);
    if (kind < 10) {  // a run
      d.push_back(static_cast<std::uint8_t>(1 + n.Next(60)));
      d.push_back(n.Byte());
    } else if (kind < 14) {  // an absolute run, padded to a 16-bit boundary
      const unsigned count = 3 + n.Next(40);
      const unsigned bytes = four ? (count + 1) / 2 : count;
      d.push_back(0);
      d.push_back(static_cast<std::uint8_t>(count));
      for (unsigned k = 0; k < bytes; ++k) d.push_back(n.Byte());
      if (bytes % 2 != 0) d.push_back(0);
    } else if (kind < 18) {  // end of line
      d.push_back(0);
      d.push_back(0);
    } else {  // delta
      d.push_back(0);
      d.push_back(2);
      d.push_back(static_cast<std::uint8_t>(n.Next(12)));
      d.push_back(static_cast<std::uint8_t>(n.Next(3)));
    }
  }
  d.push_back(0);
  d.push_back(1);
  return p;
}

inline std::vector<Picture> Pictures() {
  return {
      Plain("1 bit, bottom-up", 77, 45, 1, 1),
      Plain("2 bits, top-down", 41, -19, 2, 2),
      Plain("4 bits, bottom-up, wider than the face", 150, 20, 4, 3),
      Plain("8 bits, bottom-up, taller than the face", 30, 140, 8, 4),
      Plain("8 bits, top-down", 129, -121, 8, 5),
      Plain("16 bits 5-6-5, bottom-up", 131, 125, 16, 6, 3),
      Plain("16 bits 5-5-5, top-down", 33, -17, 16, 7),
      Plain("24 bits, bottom-up", 140, 130, 24, 8),
      Plain("24 bits, top-down", 124, -118, 24, 9),
      Plain("32 bits, bottom-up", 35, 29, 32, 10),
      Plain("32 bits masked, top-down", 200, -9, 32, 11, 3),
      RunLength("RLE8", 140, 130, false, 12, 900),
      RunLength("RLE8, codes run out early", 150, 140, false, 13, 60),
      RunLength("RLE4", 133, 121, true, 14, 900),
      RunLength("RLE8, narrow and tall", 9, 200, false, 15, 400),
  };
}

// Reading less of a picture (`limits`) changes what is held, never whether a file loads:
// every cut of the file fails with the text the whole reading gives, leaving the picture
// as it was, or loads `expected(whole)`.
inline void ExpectEveryCutFailsOrLoadsAsTheWholeDoes(
    const Picture& p, const BmpLimits& limits,
    const std::function<TBitmap(const TBitmap& whole)>& expected) {
  SCOPED_TRACE(p.name);
  const Bytes file = p.File(7);
  for (std::size_t len = 1; len < file.size(); len += 1 + len / 40) {
    const std::span<const std::uint8_t> cut = std::span(file).first(len);
    std::string wholeError;
    TBitmap whole;
    try {
      DecodeBmp(cut, whole);
    } catch (const EVelmoraError& e) {
      wholeError = e.Message();
    }
    TBitmap part(1, 1);
    const TBitmap before = part;
    try {
      DecodeBmp(cut, part, limits);
      ASSERT_EQ(wholeError, "") << len;
      ASSERT_EQ(part, expected(whole)) << len;
    } catch (const EVelmoraError& e) {
      ASSERT_EQ(e.Message(), wholeError) << len;
      ASSERT_EQ(part, before) << len;
    }
  }
}

}  // namespace velmora::testing
