// The preview's reading of icon files: the directory's entries, checked against the
// file's length; each image's real size from its own header, whatever the directory
// claims; and the image chosen to show within the bounds.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/byte_order.h"
#include "core/file_read.h"
#include "core/icon_directory.h"
#include "core/icon_preview.h"
#include "core/preview_fit.h"
#include "platform/file_read.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The start of a PNG: signature and IHDR (8-bit RGBA unless told).
Bytes Png(std::uint32_t w, std::uint32_t h, std::uint8_t depth = 8, std::uint8_t colour = 6) {
  Bytes b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutBe32(b, 13);
  b.insert(b.end(), {'I', 'H', 'D', 'R'});
  PutBe32(b, w);
  PutBe32(b, h);
  b.insert(b.end(), {depth, colour, 0, 0, 0});
  PutBe32(b, 0);  // CRC, not checked here
  return b;
}

// A BITMAPINFOHEADER as icons carry it: the height counts the image and its mask.
Bytes Dib(std::int32_t w, std::int32_t rows, unsigned bits = 32, std::uint32_t compression = 0,
          std::uint32_t size = 40, unsigned planes = 1) {
  Bytes b;
  Put32(b, size);
  Put32(b, static_cast<std::uint32_t>(w));
  Put32(b, static_cast<std::uint32_t>(rows));
  Put16(b, planes);
  Put16(b, bits);
  Put32(b, compression);
  for (int i = 0; i < 5; ++i) Put32(b, 0);
  return b;
}

struct Image {
  Bytes bytes;
  unsigned claimW = 32;  // as the directory's byte holds it: 0 for 256
  unsigned claimH = 32;
};

// An icon file of these images, one after the other behind the directory.
Bytes Icon(const std::vector<Image>& images) {
  Bytes f;
  Put16(f, 0);
  Put16(f, 1);
  Put16(f, static_cast<unsigned>(images.size()));
  std::uint32_t at = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const Image& i : images) {
    f.push_back(static_cast<std::uint8_t>(i.claimW));
    f.push_back(static_cast<std::uint8_t>(i.claimH));
    f.push_back(0);
    f.push_back(0);
    Put16(f, 1);
    Put16(f, 32);
    Put32(f, static_cast<std::uint32_t>(i.bytes.size()));
    Put32(f, at);
    at += static_cast<std::uint32_t>(i.bytes.size());
  }
  for (const Image& i : images) f.insert(f.end(), i.bytes.begin(), i.bytes.end());
  return f;
}

// Sets entry `index`'s size and offset fields.
Bytes WithEntry(Bytes f, std::size_t index, std::uint32_t size, std::uint32_t offset) {
  const std::size_t at = 6 + 16 * index + 8;
  for (int i = 0; i < 4; ++i) {
    f[at + i] = static_cast<std::uint8_t>(size >> (8 * i));
    f[at + 4 + i] = static_cast<std::uint8_t>(offset >> (8 * i));
  }
  return f;
}

// The whole reading, as the preview does it: the directory, each image's header, the
// choice. Returns the real sizes of the images read, in entry order, and the choice.
struct Read {
  std::vector<std::string> sizes;
  TIconChoice choice;
};
Read ReadIcon(const Bytes& file, std::uint64_t maxPixels = std::uint64_t{1} << 20,
              std::uint64_t maxBytes = std::uint64_t{1} << 22) {
  Read r;
  const std::vector<TIconEntry> entries = ParseIconDirectory(file, file.size());
  std::vector<std::optional<TIconImage>> images;
  for (const TIconEntry& e : entries) {
    const auto head = std::span(file).subspan(static_cast<std::size_t>(e.Offset),
                                              std::min<std::size_t>(e.Size, kIconImageHeadBytes));
    images.push_back(IconImageHeader(head));
    r.sizes.push_back(images.back() ? std::to_string(images.back()->Width) + "x" +
                                          std::to_string(images.back()->Height)
                                    : "-");
  }
  r.choice = ChooseIconImage(entries, images, maxPixels, maxBytes);
  return r;
}

TEST(IconDirectory, ReadsRealSizesAndChoosesTheLargestWithinTheBound) {
  struct Case {
    std::string name;
    Bytes file;
    std::vector<std::string> sizes;  // of the entries kept, in order
    int shown;
    int largest;
  };
  const Bytes two = Icon({{Dib(16, 32)}, {Png(48, 48)}});
  Bytes cut = Dib(16, 32);
  cut.resize(30);
  const std::vector<Case> cases = {
      {"one DIB", Icon({{Dib(16, 32)}}), {"16x16"}, 0, 0},
      {"a DIB and a larger PNG", two, {"16x16", "48x48"}, 1, 1},
      {"256 claimed, a 5792 x 5792 PNG: too large, its size stated",
       Icon({{Png(5792, 5792), 0, 0}}),
       {"5792x5792"},
       -1,
       0},
      {"the large PNG beside a small DIB: the DIB shows",
       Icon({{Png(5792, 5792), 0, 0}, {Dib(32, 64)}}),
       {"5792x5792", "32x32"},
       1,
       0},
      {"a directory claiming 16 over a 64 x 64 DIB",
       Icon({{Dib(64, 128), 16, 16}, {Dib(32, 64)}}),
       {"64x64", "32x32"},
       0,
       0},
      {"equal sizes: the deeper one",
       Icon({{Dib(32, 64, 8)}, {Dib(32, 64, 32)}, {Dib(32, 64, 4)}}),
       {"32x32", "32x32", "32x32"},
       1,
       1},
      {"at the bound exactly", Icon({{Png(1024, 1024)}}), {"1024x1024"}, 0, 0},
      {"one pixel over the bound", Icon({{Png(1025, 1024)}}), {"1025x1024"}, -1, 0},
      {"a PNG of 16-bit grey", Icon({{Png(20, 10, 16, 0)}}), {"20x10"}, 0, 0},
      {"unreadable headers: compressed, odd planes, bad depth, no mask row, 0 wide, "
       "52-byte header, bad PNG colour type, 0-high PNG",
       Icon({{Dib(16, 32, 32, 1)},
             {Dib(16, 32, 32, 0, 40, 2)},
             {Dib(16, 32, 3)},
             {Dib(16, 1)},
             {Dib(0, 32)},
             {Dib(16, 32, 32, 0, 52)},
             {Png(8, 8, 8, 5)},
             {Png(8, 0)}}),
       {"-", "-", "-", "-", "-", "-", "-", "-"},
       -1,
       -1},
      {"a negative DIB width", Icon({{Dib(-16, 32)}}), {"-"}, -1, -1},
      {"an image cut short of its header", Icon({{cut}}), {"-"}, -1, -1},
      {"an entry past the file's end is left out",
       WithEntry(two, 1, 33, 0xFFFFFFF0u),
       {"16x16"},
       0,
       0},
      {"an entry whose size runs past the end",
       WithEntry(two, 1, 0xFFFFFFFFu, 6 + 32 + 40),
       {"16x16"},
       0,
       0},
      {"an entry inside the directory", WithEntry(two, 0, 40, 2), {"48x48"}, 0, 0},
      {"an entry of no bytes", WithEntry(two, 0, 0, 6 + 32), {"48x48"}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Read r = ReadIcon(c.file);
    EXPECT_EQ(r.sizes, c.sizes);
    EXPECT_EQ(r.choice.Shown, c.shown);
    EXPECT_EQ(r.choice.Largest, c.largest);
  }
}

TEST(IconDirectory, RefusesDirectoriesThatAreNoneOrTooLargeOrCutShort) {
  const Bytes good = Icon({{Dib(16, 32)}, {Dib(32, 64)}});
  Bytes many;
  Put16(many, 0);
  Put16(many, 1);
  Put16(many, kMaxIconEntries + 1);
  Bytes cursor = good;
  cursor[2] = 2;
  Bytes none = good;
  none[4] = 0;
  none[5] = 0;
  struct Case {
    std::string name;
    Bytes file;
    std::size_t length;
  };
  const std::vector<Case> cases = {
      {"more entries than an icon has", many, many.size()},
      {"a cursor", cursor, cursor.size()},
      {"no entries", none, none.size()},
      {"the directory cut inside its second entry", Bytes(good.begin(), good.begin() + 30), 30},
      {"only the header", Bytes(good.begin(), good.begin() + 6), 6},
      {"a file shorter than the directory", good, 20},
      {"nothing", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(ParseIconDirectory(c.file, c.length).empty());
  }
  EXPECT_EQ(IconEntryCount(many), std::nullopt);
  EXPECT_EQ(IconEntryCount(good), std::optional<std::size_t>(2));
  // The most it takes is read in full.
  Bytes most = Icon(std::vector<Image>(kMaxIconEntries, Image{Dib(1, 2, 1)}));
  EXPECT_EQ(ParseIconDirectory(most, most.size()).size(), kMaxIconEntries);
}

TEST(IconDirectory, TheEntryBoundCountsTheEntrysBytes) {
  const Bytes file = Icon({{Dib(16, 32)}, {Dib(32, 64)}});
  EXPECT_EQ(ReadIcon(file, 1 << 20, 40).choice.Shown, 1);
  EXPECT_EQ(ReadIcon(file, 1 << 20, 39).choice.Shown, -1);
}

TEST(IconDirectory, AOneImageIconHoldsTheImageBehindOneEntry) {
  const Bytes dib = Dib(300, 600, 24);
  const Bytes icon = OneImageIcon(*IconImageHeader(dib), dib);
  const std::vector<TIconEntry> entries = ParseIconDirectory(icon, icon.size());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0], (TIconEntry{22, dib.size(), 256, 256, 24}));
  EXPECT_EQ(Bytes(icon.begin() + 22, icon.end()), dib);
  const Bytes small = Dib(48, 96, 8);
  const Bytes smallIcon = OneImageIcon(*IconImageHeader(small), small);
  EXPECT_EQ(ParseIconDirectory(smallIcon, smallIcon.size())[0].ClaimedWidth, 48u);
}

// Through an open file, as both previews read: only the chosen image's bytes, and the
// size stated even when no image is within the bounds.
TEST(IconDirectory, ThePreviewReadsTheChosenImageThroughTheFile) {
  const std::filesystem::path dir = testing::TestFolder();
  const auto read = [&](const Bytes& bytes) {
    const std::filesystem::path path = dir / "icon.ico";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    TReadFile file(path.string());
    return ReadIconPreview(file);
  };
  Bytes dib = Dib(32, 64);
  dib.resize(dib.size() + 32 * 32 * 4 + 32 * 4, 0x5A);
  const Bytes big = Png(5792, 5792);
  TIconPreview icon = read(Icon({{big, 0, 0}, {dib}}));
  ASSERT_TRUE(icon.Image.has_value());
  EXPECT_EQ(icon.Image->Format, TIconImageFormat::Dib);
  EXPECT_EQ(icon.Bytes, dib);
  EXPECT_EQ(icon.Width, 32u);
  EXPECT_EQ(icon.Height, 32u);

  icon = read(Icon({{big, 0, 0}}));
  EXPECT_FALSE(icon.Image.has_value());
  EXPECT_TRUE(icon.Bytes.empty());
  EXPECT_EQ(icon.Width, 5792u);
  EXPECT_EQ(icon.Height, 5792u);

  // A DIB within the pixel bound whose entry is larger than such an image needs.
  Bytes padded = Dib(16, 32);
  padded.resize(kPreviewMaxIconBytes + 1);
  icon = read(Icon({{padded}}));
  EXPECT_FALSE(icon.Image.has_value());
  EXPECT_EQ(icon.Width, 16u);

  EXPECT_EQ(read(Bytes{0, 0, 1, 0}).Width, 0u);  // shorter than a directory's header
}

}  // namespace
}  // namespace velmora
