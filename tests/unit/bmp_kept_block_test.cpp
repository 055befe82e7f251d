// The reader keeps only the top-left block a caller shows (the face): that block must be
// exactly the corner of the whole picture, from memory and from a file, for every
// depth, both row orders and run-length data; the same files must load or fail with
// the same texts; and the face drawn from it must not change by one pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "clock/face.h"
#include "core/bmp_reader.h"
#include "core/error.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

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

Picture Plain(const std::string& name, int width, int height, unsigned bits, std::uint32_t seed,
              std::uint32_t compression = 0) {
  Noise n(seed);
  Picture p{name, width, height, bits, compression, {}};
  const std::size_t stride = (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
  p.data.resize(stride * static_cast<std::size_t>(std::abs(height)));
  for (auto& b : p.data) b = n.Byte();
  return p;
}

// Runs, absolute runs, line ends and deltas at random, and an end of bitmap unless
// the codes run out first (then the rest of the picture is the codes' last rows).
Picture RunLength(const std::string& name, int width, int height, bool four, std::uint32_t seed,
                  int codes) {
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

std::vector<Picture> Pictures() {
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

// The top-left `w` x `h` block of `full` (all of it along an axis it is smaller on).
TBitmap Corner(const TBitmap& full, int w, int h) {
  TBitmap corner(std::min(w, full.Width()), std::min(h, full.Height()));
  corner.Draw(0, 0, full);
  return corner;
}

class KeptBlock : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::TestFolder(); }
  std::string Write(const std::string& name, const Bytes& data) {
    const fs::path p = dir_ / name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    return p.string();
  }
  fs::path dir_;
};

struct Kept {
  int w;
  int h;
};

TEST_F(KeptBlock, IsTheCornerOfTheWholePictureFromMemoryAndFromAFile) {
  for (const Picture& p : Pictures()) {
    SCOPED_TRACE(p.name);
    const Bytes file = p.File(99);
    const std::string path = Write("picture.bmp", file);
    TBitmap full;
    DecodeBmp(file, full);
    const int w = full.Width();
    const int h = full.Height();
    for (const Kept k : {Kept{1, 1}, Kept{5, 3}, Kept{123, 117}, Kept{w - 1, h - 1}, Kept{w, h},
                         Kept{w + 9, h + 9}, Kept{3, h}, Kept{w, 2}, Kept{0, 0}}) {
      SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h));
      const BmpLimits limits{.keepWidth = k.w, .keepHeight = k.h};
      // Nothing to keep still keeps a pixel: a valid file never empties the picture.
      const TBitmap want = Corner(full, std::max(k.w, 1), std::max(k.h, 1));
      TBitmap fromMemory;
      DecodeBmp(file, fromMemory, limits);
      EXPECT_EQ(fromMemory, want);
      TBitmap fromFile;
      LoadBmpFile(path, fromFile, limits);
      EXPECT_EQ(fromFile, want);
      EXPECT_EQ(std::count(fromFile.Pixels().begin(), fromFile.Pixels().end(), kUnwrittenPixel), 0);
    }
  }
}

// Keeping less changes what is held, never whether a file loads: a file cut anywhere
// fails with the same text, or loads the same corner.
TEST_F(KeptBlock, EveryCutOfAFileFailsOrLoadsAsTheWholePictureDoes) {
  for (const Picture& p : Pictures()) {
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
      TBitmap corner(1, 1);
      const TBitmap before = corner;
      try {
        DecodeBmp(cut, corner, BmpLimits{.keepWidth = 6, .keepHeight = 4});
        ASSERT_EQ(wholeError, "") << len;
        ASSERT_EQ(corner, Corner(whole, 6, 4)) << len;
      } catch (const EVelmoraError& e) {
        ASSERT_EQ(e.Message(), wholeError) << len;
        ASSERT_EQ(corner, before) << len;
      }
    }
  }
}

// The face reads the picture as a pattern anchored at its origin: with only the block
// kept, the dial is the same pixel for pixel, tiled pictures smaller than the face
// included, on the design client size and on larger ones.
TEST_F(KeptBlock, TheDialIsTheSameAsWithTheWholePicture) {
  std::vector<Picture> pictures = Pictures();
  pictures.push_back(Plain("24 bits, smaller than the face", 50, 40, 24, 20));
  pictures.push_back(Plain("8 bits, one pixel", 1, 1, 8, 21));
  pictures.push_back(Plain("24 bits, the face's width, short", 123, 7, 24, 22));
  for (const Picture& p : pictures) {
    SCOPED_TRACE(p.name);
    const Bytes file = p.File(5);
    const std::string path = Write("back.bmp", file);
    for (const Kept client : {Kept{123, 117}, Kept{160, 150}, Kept{90, 200}}) {
      SCOPED_TRACE(std::to_string(client.w) + " x " + std::to_string(client.h));
      const auto noon = [] { return 0.5; };
      ClockFace whole(noon, client.w, client.h);
      DecodeBmp(file, whole.BackBitmap);
      whole.DrawDial();
      ClockFace kept(noon, client.w, client.h);
      kept.LoadBackBitmap(path);
      // Never more than the face shows, or its own size, whichever is larger.
      EXPECT_LE(kept.BackBitmap.Width(), std::max(client.w, DesignClientWidth));
      EXPECT_LE(kept.BackBitmap.Height(), std::max(client.h, DesignClientHeight));
      kept.DrawDial();
      EXPECT_EQ(kept.Image1(), whole.Image1());
    }
  }
}

// Files that claim far more than they hold: a complete run-length file of about 1 KiB
// for 16384 x 16384 pixels (one end-of-bitmap code), and a 2 GiB sparse 32-bit file.
// The face keeps its corner of each: entry 0 of the table, and the black of the holes.
TEST_F(KeptBlock, FilesClaimingHugePicturesLoadTheFacesCorner) {
  const Picture rle{"rle", 16384, 16384, 8, 1, {0, 1}};
  Bytes rleFile = rle.File(3);
  rleFile.resize(1080, 0);  // a tail after the end of bitmap, as a writer may leave
  const TColor entry0 = RGBColor(rleFile[56], rleFile[55], rleFile[54]);
  ClockFace face([] { return 0.5; }, 123, 117);
  face.LoadBackBitmap(Write("huge-rle.bmp", rleFile));
  TBitmap want(123, 117);
  std::fill_n(want.Row(0), 123 * 117, entry0);
  EXPECT_EQ(face.BackBitmap, want);

  const Picture sparse{"sparse", 23170, 23170 / 2, 32, 0, {}};
  const std::string sparsePath = Write("sparse.bmp", sparse.File(4));
  fs::resize_file(sparsePath, std::uintmax_t{2} << 30);
  face.LoadBackBitmap(sparsePath);
  TBitmap black(123, 117);
  std::fill_n(black.Row(0), 123 * 117, clBlack);
  EXPECT_EQ(face.BackBitmap, black);
}

}  // namespace
}  // namespace velmora
