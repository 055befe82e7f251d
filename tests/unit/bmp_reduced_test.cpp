// The reader's reduced pictures, as the picture dialog's preview asks for them: each
// pixel must be the whole picture's pixel that the sampling rule names, from memory and
// from a file, for every depth, both row orders and run-length data; the same files
// must load or fail with the same texts; and a file claiming a huge picture costs no
// more than the box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/error.h"
#include "core/preview_fit.h"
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

// The whole picture scaled to fit the box by the reader's own rule, pixel by pixel.
TBitmap Sampled(const TBitmap& full, int boxW, int boxH) {
  const TRect fit = FitPicture(full.Width(), full.Height(), TRect{0, 0, boxW, boxH});
  const int w = fit.Right - fit.Left;
  const int h = fit.Bottom - fit.Top;
  TBitmap out(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      out.SetPixel(x, y,
                   full.Pixel(SampledIndex(x, w, full.Width()), SampledIndex(y, h, full.Height())));
    }
  }
  return out;
}

class Reduced : public ::testing::Test {
 protected:
  // In the test's own folder.
  static std::string Write(const std::string& name, const Bytes& data) {
    return testing::WriteTestFile(name, data);
  }
};

struct Box {
  int w;
  int h;
};

std::vector<Picture> WithWide() {
  std::vector<Picture> pictures = Pictures();
  // Rows longer than a run of decoded pixels, at the depths whose runs start mid-row.
  pictures.push_back(Plain("1 bit, rows of several runs", 9000, 3, 1, 30));
  pictures.push_back(Plain("24 bits, rows of several runs", 8200, -2, 24, 31));
  pictures.push_back(Plain("4 bits, rows of several runs", 12290, 2, 4, 32));
  return pictures;
}

TEST_F(Reduced, IsTheWholePictureSampledFromMemoryAndFromAFile) {
  for (const Picture& p : WithWide()) {
    SCOPED_TRACE(p.name);
    const Bytes file = p.File(99);
    const std::string path = Write("picture.bmp", file);
    TBitmap full;
    DecodeBmp(file, full);
    const int w = full.Width();
    const int h = full.Height();
    for (const Box b : {Box{1, 1}, Box{7, 5}, Box{40, 40}, Box{160, 160}, Box{w - 1, h},
                        Box{w, h - 1}, Box{w, h}, Box{w + 3, h + 9}, Box{3, 1000}}) {
      if (b.w <= 0 || b.h <= 0) continue;
      SCOPED_TRACE(std::to_string(b.w) + " x " + std::to_string(b.h));
      const BmpLimits limits{.fitWidth = b.w, .fitHeight = b.h};
      const TBitmap want = Sampled(full, b.w, b.h);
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

// Never enlarged: a picture inside the box comes back whole.
TEST_F(Reduced, APictureInsideTheBoxIsTheWholePicture) {
  const Bytes file = Plain("8 bits", 30, 20, 8, 3).File(1);
  TBitmap full;
  DecodeBmp(file, full);
  TBitmap inside;
  DecodeBmp(file, inside, BmpLimits{.fitWidth = 160, .fitHeight = 160});
  EXPECT_EQ(inside, full);
}

TEST_F(Reduced, EveryCutOfAFileFailsOrLoadsAsTheWholePictureDoes) {
  for (const Picture& p : Pictures()) {
    ExpectEveryCutFailsOrLoadsAsTheWholeDoes(
        p, BmpLimits{.fitWidth = 16, .fitHeight = 12},
        [](const TBitmap& whole) { return Sampled(whole, 16, 12); });
  }
}

// A 2 GiB sparse 32-bit file and a one-row picture 2^28 pixels wide: the reduced
// picture is the box's size, read from a few runs of the file.
TEST_F(Reduced, FilesClaimingHugePicturesGiveOnlyTheBox) {
  const Picture sparse{"sparse", 23170, 23170 / 2, 32, 0, {}};
  const std::string sparsePath = Write("sparse.bmp", sparse.File(4));
  fs::resize_file(sparsePath, std::uintmax_t{2} << 30);
  TBitmap reduced;
  LoadBmpFile(sparsePath, reduced, BmpLimits{.fitWidth = 160, .fitHeight = 160});
  ASSERT_EQ(reduced.Width(), 160);
  ASSERT_EQ(reduced.Height(), 80);
  EXPECT_EQ(std::count(reduced.Pixels().begin(), reduced.Pixels().end(), clBlack), 160 * 80);

  const Picture wide{"wide", 1 << 28, 1, 32, 0, {}};
  const std::string widePath = Write("wide.bmp", wide.File(5));
  fs::resize_file(widePath, (std::uintmax_t{1} << 30) + 64);
  LoadBmpFile(widePath, reduced, BmpLimits{.fitWidth = 160, .fitHeight = 160});
  EXPECT_EQ(reduced.Width(), 160);
  EXPECT_EQ(reduced.Height(), 1);
}

}  // namespace
}  // namespace velmora
