// The reader keeps only the top-left block a caller shows (the face): that block must be
// exactly the corner of the whole picture, from memory and from a file, for every
// depth, both row orders and run-length data; the same files must load or fail with
// the same texts; and the face drawn from it must not change by one pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "clock/face.h"
#include "core/bmp_reader.h"
#include "core/error.h"
#include "platform/file_read.h"
#include "tests/support/bmp_pictures.h"
#include "tests/support/fake_platform.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::Picture;
using testing::Pictures;
using testing::Plain;

// The top-left `w` x `h` block of `full` (all of it along an axis it is smaller on).
TBitmap Corner(const TBitmap& full, int w, int h) {
  TBitmap corner(std::min(w, full.Width()), std::min(h, full.Height()));
  corner.Draw(0, 0, full);
  return corner;
}

class KeptBlock : public ::testing::Test {
 protected:
  // In the test's own folder.
  static std::string Write(const std::string& name, const Bytes& data) {
    return testing::WriteTestFile(name, data);
  }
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
    ExpectEveryCutFailsOrLoadsAsTheWholeDoes(
        p, BmpLimits{.keepWidth = 6, .keepHeight = 4},
        [](const TBitmap& whole) { return Corner(whole, 6, 4); });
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
      TReadFile back(path);
      kept.LoadBackBitmap(back);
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
  TReadFile huge(Write("huge-rle.bmp", rleFile));
  face.LoadBackBitmap(huge);
  TBitmap want(123, 117);
  std::fill_n(want.Row(0), 123 * 117, entry0);
  EXPECT_EQ(face.BackBitmap, want);

  const Picture sparse{"sparse", 23170, 23170 / 2, 32, 0, {}};
  const std::string sparsePath = Write("sparse.bmp", sparse.File(4));
  fs::resize_file(sparsePath, std::uintmax_t{2} << 30);
  TReadFile sparseFile(sparsePath);
  face.LoadBackBitmap(sparseFile);
  TBitmap black(123, 117);
  std::fill_n(black.Row(0), 123 * 117, clBlack);
  EXPECT_EQ(face.BackBitmap, black);
}

}  // namespace
}  // namespace velmora
