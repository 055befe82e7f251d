// The bitmap reader against bitmaps built in the test: one row per header version,
// depth, compression and edge case, with the pixels or the error it must give.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/byte_order.h"
#include "core/error.h"
#include "core/file_read.h"
#include "platform/file_read.h"
#include "tests/support/test_folder.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Failures are told apart by their text alone: the tests compare these strings with
// EVelmoraError::Message() exactly, so a change of wording in the reader must be made here too.
constexpr const char* kNotValid = "Bitmap image is not valid";
constexpr const char* kReadError = "Stream read error";
// A picture past the size limit is refused as the system refuses memory, in the same
// words on every system.
constexpr const char* kOutOfMemory =
    "System Error.  Code: 8.\r\nNot enough memory resources are available to process this "
    "command.";

// A bitmap file built field by field. Palette and expected colours are 0xRRGGBB.
struct Recipe {
  // The size also picks the layout in Build: 12 gives 16-bit width and height and three-byte
  // palette entries, other sizes give 32-bit fields and four-byte entries.
  std::uint32_t headerSize = 40;
  std::int32_t width = 1;
  std::int32_t height = 1;
  unsigned planes = 1;
  unsigned bitCount = 24;
  std::uint32_t compression = 0;
  // Zero leaves the entry count to the depth, for example two entries at 1 bit. Build writes
  // palette.size() entries whatever is claimed here, so a case can make the claim and the table
  // disagree.
  std::uint32_t clrUsed = 0;
  std::vector<std::uint32_t> palette;
  std::vector<std::uint32_t> masks;  // after a 40-byte header, else inside the header
  Bytes pixels;
  std::uint32_t gap = 0;  // bytes between the table and the pixels
  // Left unset, Build points at the first pixel byte. A set value is written as it is and moves no
  // bytes.
  std::optional<std::uint32_t> offBits;
  std::string magic = "BM";

  // Header, masks, palette and gap are gathered first, because the file header in front of them
  // needs their total length for the pixel offset. Pal8(40) gives 40 + 16 = 56 bytes, so its
  // pixels start at 14 + 56 = 70.
  Bytes Build() const {
    Bytes h;
    // The claimed size is written unchecked, so sizes that no header has can be produced as well.
    Put32(h, headerSize);
    if (headerSize == 12) {
      Put16(h, static_cast<unsigned>(width));
      Put16(h, static_cast<unsigned>(height));
      Put16(h, planes);
      Put16(h, bitCount);
    } else {
      Put32(h, static_cast<std::uint32_t>(width));
      Put32(h, static_cast<std::uint32_t>(height));
      Put16(h, planes);
      Put16(h, bitCount);
      Put32(h, compression);
      Put32(h, 0);  // image size, unused
      Put32(h, 2835);
      Put32(h, 2835);
      Put32(h, clrUsed);
      Put32(h, 0);
      if (headerSize >= 52) {
        // Four masks bring the header to 56 bytes. For a 52-byte header the resize below cuts the
        // fourth one off again.
        for (std::size_t i = 0; i < 4; ++i) Put32(h, i < masks.size() ? masks[i] : 0);
      }
      // The cut drops whole fields: 16 bytes end after the bit count, 20 after the compression, 36
      // after clrUsed. A claim above 124 leaves the 56 bytes written so far, so 0xFFFFFFFF does
      // not ask for 4 GB here.
      if (headerSize <= 124) h.resize(headerSize, 0);  // OS/2 headers cut short, V4/V5 padded
    }
    if (headerSize == 40) {
      // The masks stand between the header and the palette and so push the palette and the default
      // pixel offset back by four bytes each.
      for (auto m : masks) Put32(h, m);
    }
    for (auto c : palette) {
      // File order is blue, green, red, so the lowest byte of 0xRRGGBB goes first. The fourth,
      // zero byte is missing in the table of a 12-byte header.
      h.push_back(static_cast<std::uint8_t>(c));
      h.push_back(static_cast<std::uint8_t>(c >> 8));
      h.push_back(static_cast<std::uint8_t>(c >> 16));
      if (headerSize != 12) h.push_back(0);
    }
    // The filler is not zero: a reader that took the pixels from the table's end would get index
    // 238, which shows up as wrong colours in an 8-bit picture.
    h.resize(h.size() + gap, 0xEE);
    // The magic must stay two bytes long, since the 14 added to the offset below counts 2 + 4 + 4
    // + 4.
    Bytes f(magic.begin(), magic.end());
    Put32(f, 0xDEADBEEF);  // file size: ignored
    Put32(f, 0);
    Put32(f, offBits.value_or(static_cast<std::uint32_t>(14 + h.size())));
    f.insert(f.end(), h.begin(), h.end());
    f.insert(f.end(), pixels.begin(), pixels.end());
    return f;
  }
};

// One row of the table. A non-empty error means the load must fail with that text, and width,
// height and rgb are then not looked at.
struct Case {
  std::string name;
  Recipe recipe;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;  // expected, top row first
  std::string error;               // expected text when it must fail
};

// Goes through GetRValue and its fellows, so the expected colours can be written as 0xRRGGBB
// whatever byte order TColor has. Rows come out top first, as in Case::rgb.
std::vector<std::uint32_t> Rgb(const TBitmap& b) {
  std::vector<std::uint32_t> v;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.Pixel(x, y);
      v.push_back(
          static_cast<std::uint32_t>(GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c)));
    }
  }
  return v;
}

// Index 0 is black, 1 red, 2 green and 3 blue. Index 0 looks the same as a missing entry, so cases
// that must tell the two apart use another colour there.
const std::vector<std::uint32_t> kPal4 = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
constexpr std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, K = 0x000000, W = 0xFFFFFF;

// 2 x 2, 8 bits, bottom row first in the file: [1 2] at the bottom, [3 0] on top.
Recipe Pal8(std::uint32_t headerSize) {
  Recipe r;
  r.headerSize = headerSize;
  r.width = 2;
  r.height = 2;
  r.bitCount = 8;
  r.palette = kPal4;
  // A 12-byte header has no field for the count. In the longer headers 4 stops the table short of
  // the 256 entries that 8 bits would otherwise mean.
  if (headerSize != 12) r.clrUsed = 4;
  // Each row of two index bytes is padded to a multiple of four, which makes 8 bytes for the two
  // rows.
  r.pixels = {1, 2, 0, 0, 3, 0, 0, 0};
  return r;
}

// The recipe is taken by value, so the change touches a copy and shared bases such as rle8 and ok
// stay as they are for the next case.
Recipe With(Recipe r, auto change) {
  change(r);
  return r;
}

// Two tests walk this list: one checks each row's result, the other cuts the files of the loadable
// rows at each length. A new loadable row must therefore also fail with kReadError, or load the
// same, when it is cut.
std::vector<Case> Cases() {
  std::vector<Case> c;
  // Top row first: indexes 3 and 0 give blue and black, then 1 and 2 give red and green.
  const std::vector<std::uint32_t> pal8Pixels = {B, K, R, G};
  // Header versions: the same picture through every header the reader takes.
  for (std::uint32_t hs : {12u, 16u, 20u, 36u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    // The 12, 16 and 20-byte headers end before the colour count. Eight bits alone would mean 256
    // entries, and the pixel offset is what shows that four are there.
    c.push_back({"header " + std::to_string(hs), Pal8(hs), 2, 2, pal8Pixels, ""});
  }
  // The bytes are unchanged, but a negative height makes the first row in the file the top one, so
  // the two rows trade places.
  c.push_back(
      {"top-down rows", With(Pal8(40), [](Recipe& r) { r.height = -2; }), 2, 2, {R, G, B, K}, ""});
  // The pixels move from 70 to 107 and the offset moves with them.
  c.push_back({"gap before the pixels", With(Pal8(40), [](Recipe& r) { r.gap = 37; }), 2, 2,
               pal8Pixels, ""});
  // The headers end at 54, so 20 cannot be where pixels start. They are taken from the end of the
  // table, at 70.
  c.push_back({"offset into the headers: pixels follow the table",
               With(Pal8(40), [](Recipe& r) { r.offBits = 20; }), 2, 2, pal8Pixels, ""});
  // 54 is 14 + 40, just past the headers but in front of the 16-byte table. Obeyed as it stands,
  // it would show palette bytes as pixels.
  c.push_back({"offset at the table's start: pixels follow the table",
               With(Pal8(40), [](Recipe& r) { r.offBits = 54; }), 2, 2, pal8Pixels, ""});
  // Three entries of three bytes put the pixels at 14 + 12 + 9 = 35, which leaves no room for a
  // fourth entry. Index 3, the top left pixel, turns black where it was blue.
  c.push_back({"OS/2 table cut short by the pixel offset",
               With(Pal8(12), [](Recipe& r) { r.palette.resize(3); }),
               2,
               2,
               {K, K, R, G},
               ""});
  // Here the count itself says two entries, so indexes 2 and 3 have no colour and come out black,
  // while index 1 is still red.
  c.push_back({"short table: missing entries are black",
               With(Pal8(40),
                    [](Recipe& r) {
                      r.palette.resize(2);
                      r.clrUsed = 2;
                    }),
               2,
               2,
               {K, K, R, K},
               ""});
  // 0x80 is a single 1 bit and seven 0 bits. The 1 has no entry and is black, the zeros are white,
  // and the ninth pixel is the leading 0 of 0x7F; the set bits after it lie beyond the width.
  c.push_back({"index past a one-entry table is black",
               With(Recipe{},
                    [](Recipe& r) {
                      r.width = 9;
                      r.bitCount = 1;
                      r.palette = {W};
                      r.clrUsed = 1;
                      r.pixels = {0x80, 0x7F, 0, 0};
                    }),
               9,
               1,
               {K, W, W, W, W, W, W, W, W},
               ""});
  // One bit can reach two entries, yet all five must be stepped over to find the pixels at 14 + 40
  // + 20 = 74. 0x40 starts 0 1 0, which gives red, green, red.
  c.push_back({"table larger than the depth: first entries only",
               With(Recipe{},
                    [](Recipe& r) {
                      r.width = 3;
                      r.bitCount = 1;
                      r.palette = {R, G, B, W, W};
                      r.clrUsed = 5;
                      r.pixels = {0x40, 0, 0, 0};
                    }),
               3,
               1,
               {R, G, R},
               ""});
  // 0xA5 is 1010 0101 and gives the first eight pixels, highest bit first. The ninth is the top
  // bit of 0x80. With clrUsed at 0 the table is the two entries the depth allows.
  c.push_back({"1 bit, 9 wide across a byte",
               With(Recipe{},
                    [](Recipe& r) {
                      r.width = 9;
                      r.bitCount = 1;
                      r.palette = {K, W};
                      r.pixels = {0xA5, 0x80, 0, 0};
                    }),
               9,
               1,
               {W, K, W, K, K, W, K, W, W},
               ""});
  {
    // Large enough for the byte-to-pixels table; rows need no padding, so the file
    // ends with the last pixel byte.
    Case wide{"1 bit, 64 x 32, through the byte table", Recipe{}, 64, 32, {}, ""};
    wide.recipe.width = 64;
    wide.recipe.height = 32;
    wide.recipe.bitCount = 1;
    wide.recipe.palette = {K, W};
    // The 32 rows of 8 bytes run through the values 0 to 255 once each, so each byte value is
    // expanded somewhere in the picture.
    for (int row = 0; row < 32; ++row) {
      for (int i = 0; i < 8; ++i)
        wide.recipe.pixels.push_back(static_cast<std::uint8_t>(row * 8 + i));
    }
    // Rows are stored bottom first, so the expected list starts with file row 31. Its first byte
    // is 31 * 8 = 248, binary 11111000: five white pixels, then three black.
    for (int row = 31; row >= 0; --row) {
      for (int i = 0; i < 64; ++i) {
        const int byte = row * 8 + i / 8;
        wide.rgb.push_back(((byte >> (7 - i % 8)) & 1) != 0 ? W : K);
      }
    }
    c.push_back(wide);
  }
  // 0x1B splits into 00 01 10 11, one pixel for each entry in order, and the top two bits of 0x40
  // give the fifth pixel, entry 1.
  c.push_back({"2 bits",
               With(Recipe{},
                    [&](Recipe& r) {
                      r.width = 5;
                      r.bitCount = 2;
                      r.palette = kPal4;
                      r.pixels = {0x1B, 0x40, 0, 0};
                    }),
               5,
               1,
               {K, R, G, B, R},
               ""});
  // The high nibble comes first: 0x3F is index 3, then 15, which is past the four entries and
  // black. Of 0x20 only the 2 is a pixel, the low nibble lies past the width.
  c.push_back({"4 bits, odd width, index past the table",
               With(Recipe{},
                    [&](Recipe& r) {
                      r.width = 3;
                      r.bitCount = 4;
                      r.palette = kPal4;
                      r.clrUsed = 4;
                      r.pixels = {0x3F, 0x20, 0, 0};
                    }),
               3,
               1,
               {B, K, G},
               ""});
  // Three colour bytes and one pad byte make a row. The bytes 01 02 03 are blue, green, red, so
  // the bottom pixel is 0x030201.
  c.push_back({"24 bits, rows padded",
               With(Recipe{},
                    [](Recipe& r) {
                      r.width = 1;
                      r.height = 2;
                      r.pixels = {0x01, 0x02, 0x03, 0, 0x10, 0x20, 0x30, 0};
                    }),
               1,
               2,
               {0x302010, 0x030201},
               ""});
  // 0x7FFF has all three fields full and is white. 0x0001 is blue 1 of 31, scaled to 8. 0x4210 has
  // 16 in each field, and 16 * 255 / 31 is about 131.6, expected as 132 or 0x84.
  c.push_back({"16 bits, default 5-5-5 scaled to 8 bits",
               With(Recipe{},
                    [](Recipe& r) {
                      r.width = 3;
                      r.bitCount = 16;
                      r.pixels = {0xFF, 0x7F, 0x01, 0x00, 0x10, 0x42, 0, 0};
                    }),
               3,
               1,
               {W, 0x000008, 0x848484},
               ""});
  // Green has six bits here, so its smallest step is 255 / 63, about 4, where a five-bit field
  // steps by 8. 0x07E0 is full green and 0x0020 is one step.
  c.push_back({"16 bits, 5-6-5 bit fields",
               With(Recipe{},
                    [](Recipe& r) {
                      r.width = 2;
                      r.bitCount = 16;
                      r.compression = 3;
                      r.masks = {0xF800, 0x07E0, 0x001F};
                      r.pixels = {0xE0, 0x07, 0x20, 0x00};
                    }),
               2,
               1,
               {G, 0x000400},
               ""});
  // The bytes 33 22 11 99 read as 0x99112233. The default masks cover the low three bytes, so 0x99
  // reaches no channel.
  c.push_back({"32 bits, default masks, top byte ignored",
               With(Recipe{},
                    [](Recipe& r) {
                      r.bitCount = 32;
                      r.pixels = {0x33, 0x22, 0x11, 0x99};
                    }),
               1,
               1,
               {0x112233},
               ""});
  // The pixel reads 0x3FF00200. Ten bits are brought down to eight: 1023 becomes 255, and 512 of
  // 1023 becomes 128 or 0x80.
  c.push_back({"32 bits, 10-10-10 fields in a 52-byte header",
               With(Recipe{},
                    [](Recipe& r) {
                      r.headerSize = 52;
                      r.bitCount = 32;
                      r.compression = 3;
                      r.masks = {0x3FF00000, 0x000FFC00, 0x000003FF};
                      r.pixels = {0x00, 0x02, 0xF0, 0x3F};  // R 1023, G 0, B 512
                    }),
               1,
               1,
               {0xFF0080},
               ""});
  // Compression 6 carries a fourth mask, so 16 bytes stand between header and pixels. Red is the
  // lowest byte here, so the bytes 11 22 33 read straight off as the colour, and the alpha of 0x80
  // does not change it.
  c.push_back({"32 bits, alpha bit fields after a 40-byte header",
               With(Recipe{},
                    [](Recipe& r) {
                      r.bitCount = 32;
                      r.compression = 6;
                      r.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
                      r.pixels = {0x11, 0x22, 0x33, 0x80};
                    }),
               1,
               1,
               {0x112233},
               ""});
  // A channel of one bit is either 0 or full: 0x8000 must give red 255. The masks of 1, 10 and 5
  // bits also show that each channel is scaled by its own width.
  c.push_back({"16 bits, 1-bit channel",
               With(Recipe{},
                    [](Recipe& r) {
                      r.headerSize = 124;
                      r.width = 2;
                      r.bitCount = 16;
                      r.compression = 3;
                      r.masks = {0x8000, 0x7FE0, 0x001F};
                      r.pixels = {0x00, 0x80, 0x1F, 0x00};
                    }),
               2,
               1,
               {R, B},
               ""});

  // RLE8, 4 x 3, bottom-up: a run, an odd absolute run (padded), a delta, an early end.
  const Recipe rle8 = With(Recipe{}, [&](Recipe& r) {
    r.width = 4;
    r.height = 3;
    r.bitCount = 8;
    r.compression = 1;
    // Entry 0 is a dark grey, not black, so the expected pixels prove that places the codes skip
    // take entry 0 and are not just cleared to zero.
    r.palette = {0x101010, R, G, B};
    r.pixels = {4, 1, 0, 0,               // bottom row: four of 1, end of line
                0, 3, 2, 3, 1, 0, 0, 0,   // middle: absolute 2 3 1 (+pad), end of line
                0, 2, 1, 0, 1, 3, 0, 1};  // top: delta right 1, one 3, end of bitmap
  });
  c.push_back({"RLE8 runs, absolute, delta, end of bitmap",
               rle8,
               4,
               3,
               {0x101010, B, 0x101010, 0x101010, G, B, R, 0x101010, R, R, R, R},
               ""});
  // Four of the nine pixels fit. The other five are dropped and do not wrap into the row above,
  // which stays at entry 0.
  c.push_back(
      {"RLE8 run past the right edge is cut",
       With(rle8, [](Recipe& r) { r.pixels = {9, 2, 0, 0, 0, 1}; }),
       4,
       3,
       {0x101010, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010, G, G, G, G},
       ""});
  // Six is even, so no pad byte follows the six indexes; four of them fit the row. The delta
  // climbs nine rows, past the top, and that completes the picture although no end code follows.
  c.push_back(
      {"RLE8 absolute run past the edge, delta past the top",
       With(rle8, [](Recipe& r) { r.pixels = {0, 6, 1, 2, 3, 1, 2, 3, 0, 2, 0, 9}; }),
       4,
       3,
       {0x101010, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010, R, G, B, R},
       ""});
  // Line ends in a row are taken many at a time; what follows them must still be read
  // from the right place, and they end the picture at its top like any code.
  c.push_back({"RLE8 line ends in a row, then a run on the top row",
               With(rle8, [](Recipe& r) { r.pixels = {0, 0, 0, 0, 2, 3, 0, 1}; }),
               4,
               3,
               {B, B, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010, 0x101010,
                0x101010, 0x101010, 0x101010},
               ""});
  // After one line end the next code is 0 2, a delta of one to the right and none up. A scan that
  // took its zero for another line end would misplace the pixel, which belongs at column 1 of the
  // middle row.
  c.push_back({"RLE8 line end then a delta: a zero byte that starts no line end",
               With(rle8, [](Recipe& r) { r.pixels = {0, 0, 0, 2, 1, 0, 1, 3, 0, 1}; }),
               4,
               3,
               {0x101010, 0x101010, 0x101010, 0x101010, 0x101010, B, 0x101010, 0x101010, 0x101010,
                0x101010, 0x101010, 0x101010},
               ""});
  // Twelve zero bytes are six line ends for three rows. Passing the top is enough, so the missing
  // end code is no error.
  c.push_back({"RLE8 more line ends than rows complete the picture",
               With(rle8, [](Recipe& r) { r.pixels.assign(12, 0); }), 4, 3,
               std::vector<std::uint32_t>(12, 0x101010), ""});
  // Five zeros are two line ends and half a code. The position is then on the top row, not past
  // it, so the picture is incomplete.
  c.push_back({"RLE8 line ends that stop short of the top are cut short",
               With(rle8,
                    [](Recipe& r) {
                      r.pixels = {0, 0, 0, 0, 0};
                    }),
               0,
               0,
               {},
               kReadError});
  // The data stops cleanly between two codes with only two of three rows drawn. Without an end
  // code or a step past the top that still counts as cut short.
  c.push_back({"RLE8 data ends without an end code",
               With(rle8, [](Recipe& r) { r.pixels = {4, 1, 0, 0, 4, 2}; }),
               0,
               0,
               {},
               kReadError});
  // The run byte 0x12 holds two indexes used in turn, so five pixels are 1 2 1 2 1. Three absolute
  // nibbles take two bytes, already an even number, so the end code follows without padding.
  c.push_back({"RLE4 runs alternate two colours; absolute nibbles",
               With(Recipe{},
                    [&](Recipe& r) {
                      r.width = 5;
                      r.height = 2;
                      r.bitCount = 4;
                      r.compression = 2;
                      r.palette = kPal4;
                      r.pixels = {5, 0x12, 0,    0,            // bottom: 1 2 1 2 1
                                  0, 3,    0x32, 0x10, 0, 1};  // top: 3 2 1, end of bitmap
                    }),
               5,
               2,
               {B, G, R, K, K, R, G, R, G, R},
               ""});

  // Refused files.
  const Recipe ok = Pal8(40);
  // Each refused file is the loadable 8-bit picture with one thing changed, so the change is what
  // must cause the error. The zero size and empty pixels only fill the row.
  auto bad = [&](std::string name, auto change, std::string text) {
    c.push_back({name, With(ok, change), 0, 0, {}, text});
  };
  bad(
      "not BM", [](Recipe& r) { r.magic = "MB"; }, kNotValid);
  bad(
      "planes 0", [](Recipe& r) { r.planes = 0; }, kNotValid);
  bad(
      "planes 2", [](Recipe& r) { r.planes = 2; }, kNotValid);
  for (std::uint32_t hs : {0u, 11u, 13u, 15u, 65u, 100u, 125u, 0xFFFFFFFFu}) {
    bad(
        "unknown header size",
        [hs](Recipe& r) {
          // For size 0 Build cuts the header away completely. The first palette entry, four zero
          // bytes, then stands where the header size is read, and it reads as 0 all the same.
          r.headerSize = hs;
          // 200 is past the end of each of these files, which on its own would be a read error.
          // Expecting kNotValid fixes that the header size is judged first.
          r.offBits = 200;
        },
        kNotValid);
  }
  bad(
      "width 0", [](Recipe& r) { r.width = 0; }, kNotValid);
  // A negative height means rows stored top first, but a negative width has no such meaning and is
  // refused.
  bad(
      "width negative", [](Recipe& r) { r.width = -2; }, kNotValid);
  bad(
      "height 0", [](Recipe& r) { r.height = 0; }, kNotValid);
  // This value has no positive counterpart in 32 bits, so it cannot simply be negated to get the
  // row count as -2 can.
  bad(
      "height INT32_MIN", [](Recipe& r) { r.height = INT32_MIN; }, kNotValid);
  for (unsigned bits : {0u, 3u, 7u, 15u, 48u, 64u}) {
    bad(
        "bit depth", [bits](Recipe& r) { r.bitCount = bits; }, kNotValid);
  }
  bad(
      "JPEG inside", [](Recipe& r) { r.compression = 4; }, kNotValid);
  bad(
      "PNG inside", [](Recipe& r) { r.compression = 5; }, kNotValid);
  bad(
      "CMYK", [](Recipe& r) { r.compression = 11; }, kNotValid);
  bad(
      "RLE8 with 4 bits",
      [](Recipe& r) {
        r.compression = 1;
        r.bitCount = 4;
      },
      kNotValid);
  bad(
      "RLE4 with 8 bits", [](Recipe& r) { r.compression = 2; }, kNotValid);
  // A height of -2 is accepted for plain rows, as the case with top-down rows shows; combined with
  // run-length codes it is refused.
  bad(
      "RLE top-down",
      [](Recipe& r) {
        r.compression = 1;
        r.height = -2;
      },
      kNotValid);
  bad(
      "bit fields with 8 bits",
      [](Recipe& r) {
        r.compression = 3;
        // These masks are solid and do not overlap, so the depth of 8 is the only ground for
        // refusing them.
        r.masks = {1, 2, 4};
      },
      kNotValid);
  // In a 64-byte header compression 3 does not mean bit fields, so the same number must be judged
  // together with the header size.
  bad(
      "OS/2 Huffman",
      [](Recipe& r) {
        r.headerSize = 64;
        r.bitCount = 1;
        r.compression = 3;
      },
      kNotValid);
  bad(
      "OS/2 RLE24",
      [](Recipe& r) {
        r.headerSize = 64;
        r.bitCount = 24;
        r.compression = 4;
      },
      kNotValid);
  auto fields = [](std::vector<std::uint32_t> m) {
    // The returned function holds its own copy of the masks, since m is gone once fields returns.
    // It drops the palette and its count too, as the 32-bit pixels carry their colours themselves.
    return [m](Recipe& r) {
      r.bitCount = 32;
      r.compression = 3;
      r.palette.clear();
      r.clrUsed = 0;
      r.masks = m;
    };
  };
  bad("zero mask", fields({0xFF0000, 0, 0xFF}), kNotValid);
  // 0xF0F0 has a hole at bits 8 to 11, so its value could not be had with one shift and one mask.
  bad("gapped mask", fields({0xFF0000, 0xF0F0, 0xFF}), kNotValid);
  bad(
      "16-bit mask outside the pixel",
      [](Recipe& r) {
        r.bitCount = 16;
        r.compression = 3;
        // 0x10000 is bit 16, one above the highest bit of a 16-bit pixel. It is solid, so only its
        // place makes it wrong.
        r.masks = {0x7C00, 0x3E0, 0x10000};
      },
      kNotValid);
  // One column more than 16384 x 16384, which is still accepted: 268,451,840 pixels against
  // 268,435,456. The file has only 8 pixel bytes, so the size must be refused before the missing
  // data is noticed.
  bad(
      "pixels too many to hold",
      [](Recipe& r) {
        r.width = 16385;
        r.height = 16384;
      },
      kOutOfMemory);

  // Truncated files.
  bad(
      "ends inside the table",
      [](Recipe& r) {
        r.pixels.clear();
        r.palette.resize(2);
      },
      kReadError);
  bad(
      "ends inside the masks",
      [fields](Recipe& r) {
        // Three masks are needed and two are written, so the file ends at byte 62 where the third
        // would start.
        fields({0xFF0000, 0xFF00})(r);
        r.pixels.clear();
      },
      kReadError);
  // Two padded rows need 8 bytes; five are the whole bottom row and one byte of the top one.
  bad(
      "pixel data short", [](Recipe& r) { r.pixels.resize(5); }, kReadError);
  bad(
      "pixel offset past the end", [](Recipe& r) { r.offBits = 5000; }, kReadError);
  // The size is exactly at the limit, so it passes that check and the error is about the missing
  // pixel bytes, not about memory.
  bad(
      "16384 x 16384 claimed, no pixels",
      [](Recipe& r) {
        r.width = 16384;
        r.height = 16384;
        r.pixels.clear();
      },
      kReadError);
  return c;
}

TEST(BmpReader, RecipesDecodeToTheirPixelsOrFailWithTheirText) {
  for (const Case& tc : Cases()) {
    SCOPED_TRACE(tc.name);
    const Bytes file = tc.recipe.Build();
    // The picture starts with a size and a pixel of its own, so both a lost picture and a partly
    // overwritten one would show after a failed load.
    TBitmap before(2, 1);
    before.SetPixel(0, 0, 0x0A0B0C);
    TBitmap pic = before;
    if (!tc.error.empty()) {
      try {
        DecodeBmp(file, pic);
        ADD_FAILURE() << "loaded";
      } catch (const EVelmoraError& e) {
        EXPECT_EQ(e.Message(), tc.error);
      }
      EXPECT_EQ(pic, before) << "a failed load changed the picture";
      continue;
    }
    try {
      DecodeBmp(file, pic);
    } catch (const EVelmoraError& e) {
      // A load that fails unexpectedly is noted and the next case still runs. The ASSERT lines
      // below end the whole test instead.
      ADD_FAILURE() << e.Message();
      continue;
    }
    ASSERT_EQ(pic.Width(), tc.width);
    ASSERT_EQ(pic.Height(), tc.height);
    EXPECT_EQ(Rgb(pic), tc.rgb);
    // A matching colour list is not enough: no pixel may be left holding the marker
    // kUnwrittenPixel, so rows and pixels that the data skips must have been filled as well.
    EXPECT_EQ(std::count(pic.Pixels().begin(), pic.Pixels().end(), kUnwrittenPixel), 0);
  }
}

TEST(BmpReader, ShortFilesAreReadErrorsAndEmptyOnesEmptyThePicture) {
  TBitmap pic(3, 3);
  for (const char* prefix :
       {"B", "BM", "BM\x10\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00", "hello"}) {
    const std::string s(prefix);
    // The inner handler checks the text and throws again, so the outer check still sees the
    // exception. Without the rethrow a correct failure would be reported as no failure.
    EXPECT_THROW(
        {
          try {
            DecodeBmp(Bytes(s.begin(), s.end()), pic);
          } catch (const EVelmoraError& e) {
            // Even "hello", which does not begin with BM, is a read error: a file this short is
            // judged by its length first. The 20-byte text file in a later test is long enough to
            // be called not valid.
            EXPECT_EQ(e.Message(), kReadError) << s;
            throw;
          }
        },
        EVelmoraError);
  }
  // The failures above left the old picture in place. An input of no bytes is different: it is no
  // error and clears the picture.
  EXPECT_EQ(pic.Width(), 3);
  DecodeBmp(Bytes{}, pic);
  EXPECT_TRUE(pic.Empty());
  EXPECT_EQ(pic.Width(), 0);
  EXPECT_EQ(pic.Height(), 0);
}

// A 24-byte file claiming 3,000,000 x 2,000,000 pixels, and the same claim in a whole
// header: both fail before any pixel memory exists (bench_bmp times them).
TEST(BmpReader, HugeClaimsFailAtOnce) {
  Recipe r;
  r.width = 3'000'000;
  r.height = 2'000'000;
  Bytes whole = r.Build();
  // The height occupies bytes 22 to 25, so a cut at 24 falls in the middle of it and the headers
  // cannot be read whole.
  Bytes cut(whole.begin(), whole.begin() + 24);
  TBitmap pic;
  try {
    DecodeBmp(cut, pic);
    ADD_FAILURE();
  } catch (const EVelmoraError& e) {
    EXPECT_EQ(e.Message(), kReadError);
  }
  try {
    // The whole file is 54 bytes and has no pixels at all, yet the refusal must be about memory:
    // the size check comes before any look at the pixel data.
    DecodeBmp(whole, pic);
    ADD_FAILURE();
  } catch (const EVelmoraError& e) {
    EXPECT_EQ(e.Message(), kOutOfMemory);
  }
  EXPECT_TRUE(pic.Empty());
}

// Run-length data is walked before the picture's memory is taken: data cut short fails
// as such, even where the picture it claims could not be held at all.
TEST(BmpReader, RunLengthDataCutShortFailsBeforeThePictureIsMade) {
  Recipe r;
  r.width = 1 << 15;
  r.height = 1 << 15;
  r.bitCount = 8;
  r.compression = 1;
  r.palette = {R, G};
  r.pixels = {255, 1, 255, 1, 0, 0, 0, 3, 1, 1, 0};  // no end of bitmap, last run cut
  TBitmap pic;
  try {
    // The limit is raised to exactly 32768 x 32768 = 2^30 pixels. Under the default the size would
    // be refused first and the broken codes would never be reached.
    DecodeBmp(r.Build(), pic, BmpLimits{.maxPixels = std::uint64_t{1} << 30});
    ADD_FAILURE();
  } catch (const EVelmoraError& e) {
    EXPECT_EQ(e.Message(), kReadError);
  }
  EXPECT_TRUE(pic.Empty());
}

// A few bytes may rightly describe a large picture: one run, then the end of bitmap.
// Every pixel the codes skip is colour-table entry 0.
TEST(BmpReader, TinyCompleteRunLengthFileLoadsALargePicture) {
  Recipe r;
  r.width = 4096;
  r.height = 2048;
  r.bitCount = 8;
  r.compression = 1;
  r.palette = {G, R};
  // The run of 255 fills columns 0 to 254 of the bottom row. The delta goes 10 right and 3 up, to
  // column 265 of row 2047 - 3 = 2044, where one more red pixel is set: 256 red ones in all.
  r.pixels = {255, 1, 0, 2, 10, 3, 1, 1, 0, 1};
  TBitmap pic;
  DecodeBmp(r.Build(), pic);
  ASSERT_EQ(pic.Width(), 4096);
  ASSERT_EQ(pic.Height(), 2048);
  const TColor red = RGBColor(255, 0, 0);
  const TColor green = RGBColor(0, 255, 0);
  EXPECT_EQ(pic.Pixel(0, 2047), red);
  EXPECT_EQ(pic.Pixel(254, 2047), red);
  EXPECT_EQ(pic.Pixel(255, 2047), green);
  EXPECT_EQ(pic.Pixel(264, 2044), green);
  EXPECT_EQ(pic.Pixel(265, 2044), red);
  EXPECT_EQ(pic.Pixel(266, 2044), green);
  EXPECT_EQ(std::count(pic.Pixels().begin(), pic.Pixels().end(), red), 256);
  EXPECT_EQ(std::count(pic.Pixels().begin(), pic.Pixels().end(), kUnwrittenPixel), 0);
}

// Hundreds of thousands of line ends, more than one window of the reader holds, then a
// run on the top row: every row is walked, the pixels after them land where they belong.
TEST(BmpReader, LongStretchesOfLineEndsLoadAsTheirRows) {
  for (const int before : {0, 1}) {  // a run first puts the line ends off the window's start
    Recipe r;
    r.width = 2;
    // One row more than there are line ends, so the last run falls on the top row and not past it.
    r.height = 300001;
    r.bitCount = 8;
    r.compression = 1;
    r.palette = {G, R};
    if (before) r.pixels = {1, 1};
    // A line end is two zero bytes, so 600,000 zeros make 300,000 of them, after the optional
    // first run.
    r.pixels.resize(r.pixels.size() + 2 * 300000, 0);
    r.pixels.insert(r.pixels.end(), {1, 1, 0, 1});
    TBitmap pic;
    DecodeBmp(r.Build(), pic);
    ASSERT_EQ(pic.Height(), 300001) << before;
    const TColor red = RGBColor(255, 0, 0);
    EXPECT_EQ(pic.Pixel(0, 0), red);
    EXPECT_EQ(pic.Pixel(0, 300000), before ? red : RGBColor(0, 255, 0));
    EXPECT_EQ(std::count(pic.Pixels().begin(), pic.Pixels().end(), red), 1 + before);
  }
}

// The size limit belongs to the call: lower for callers that must stay quick, the
// clock's own by default. Either way a picture past it reads as refused memory.
TEST(BmpReader, SizeLimitIsPerCall) {
  const Bytes plain = With(Pal8(40), [](Recipe& r) {
                        r.width = 10;
                        r.height = 10;
                        // Rows of ten bytes are padded to twelve, and ten rows make 120 bytes.
                        r.pixels.assign(120, 1);
                      }).Build();
  const Bytes rle = With(Pal8(40), [](Recipe& r) {
                      r.width = 10;
                      r.height = 10;
                      r.compression = 1;
                      // Just an end of bitmap: a complete picture of 100 pixels in two bytes. The
                      // limit must count the pixels of the picture and not the bytes of the file.
                      r.pixels = {0, 1};
                    }).Build();
  for (const Bytes& file : {plain, rle}) {
    TBitmap pic;
    // The limit itself is allowed: 100 pixels load at 100 and are refused at 99.
    DecodeBmp(file, pic, BmpLimits{.maxPixels = 100});
    EXPECT_EQ(pic.Width(), 10);
    DecodeBmp(file, pic);
    EXPECT_EQ(pic.Width(), 10);
    try {
      DecodeBmp(file, pic, BmpLimits{.maxPixels = 99});
      ADD_FAILURE();
    } catch (const EVelmoraError& e) {
      EXPECT_EQ(e.Message(), kOutOfMemory);
    }
  }
}

TEST(BmpReader, EveryTruncationFailsWithReadErrorOrLoadsTheSame) {
  for (const Case& tc : Cases()) {
    if (!tc.error.empty()) continue;
    SCOPED_TRACE(tc.name);
    const Bytes file = tc.recipe.Build();
    TBitmap full;
    DecodeBmp(file, full);
    // Length 0 is left out because an empty input clears the picture and does not fail.
    for (std::size_t len = 1; len < file.size(); ++len) {
      TBitmap pic(1, 1);
      const TBitmap before = pic;
      try {
        DecodeBmp(std::span(file).first(len), pic);
        // A shorter file may still load when the lost bytes were not needed, as with line ends
        // beyond the top row. Then it must give the full picture, never a partial one.
        EXPECT_EQ(pic, full) << len;
      } catch (const EVelmoraError& e) {
        EXPECT_EQ(e.Message(), kReadError) << len;
        EXPECT_EQ(pic, before);
      }
    }
  }
}

TEST(BmpReader, SixteenThousandSquareLoads) {
  Recipe r;
  r.width = 16384;
  r.height = 16384;
  r.bitCount = 1;
  r.palette = {B, W};
  // 16384 pixels at one bit are 2048 bytes a row, a multiple of four, so no padding is needed and
  // the data is 32 MiB. 0x55 is 0101 0101: even columns take entry 0, blue, and odd ones entry 1,
  // white.
  r.pixels.assign(16384u * 16384u / 8u, 0x55);
  TBitmap pic;
  DecodeBmp(r.Build(), pic);
  ASSERT_EQ(pic.Width(), 16384);
  ASSERT_EQ(pic.Height(), 16384);
  EXPECT_EQ(pic.Pixel(0, 0), RGBColor(0, 0, 255));
  EXPECT_EQ(pic.Pixel(16383, 16383), clWhite);
}

// Loading from files: the path in the message is the full one, the reason the system's.
class BmpFile : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = testing::TestFolder(); }
  fs::path Write(const std::string& name, const Bytes& data) {
    const fs::path p = dir_ / name;
    // The stream is a temporary that closes at the end of this statement, so the bytes are in the
    // file before the path is returned and handed to the loader.
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(data.data()),
               static_cast<std::streamsize>(data.size()));
    return p;
  }
  fs::path dir_;
};

TEST_F(BmpFile, LoadsAFileAndKeepsThePictureOnEveryKindOfFailure) {
  TBitmap pic;
  LoadPictureFile(Write("good.bmp", Pal8(40).Build()).string(), pic);
  EXPECT_EQ(Rgb(pic), (std::vector<std::uint32_t>{B, K, R, G}));
  const TBitmap loaded = pic;

  const std::string text = "Velmora is a clock.\n";
  const std::string missing = (dir_ / "missing.bmp").string();
  // Building this list writes the two faulty files. The missing file and the folder itself need
  // nothing written.
  const std::vector<std::pair<std::string, std::string>> failures = {
      {Write("text.bmp", Bytes(text.begin(), text.end())).string(), kNotValid},
      {Write("cut.bmp", Bytes{'B', 'M', 1, 2}).string(), kReadError},
      {missing, "Cannot open file \"" + missing + "\". No such file or directory"},
      {dir_.string(), "Cannot open file \"" + dir_.string() + "\". Is a directory"},
  };
  for (const auto& [path, message] : failures) {
    try {
      LoadPictureFile(path, pic);
      ADD_FAILURE() << path;
    } catch (const EVelmoraError& e) {
      EXPECT_EQ(e.Message(), message);
    }
    // Checked after each failure, so the entry that spoiled the picture is the one reported.
    EXPECT_EQ(pic, loaded);
  }
  // As with DecodeBmp, a file of no bytes is a successful load that empties the picture.
  LoadPictureFile(Write("empty.bmp", Bytes{}).string(), pic);
  EXPECT_TRUE(pic.Empty());
}

// Only regular files are read. A pipe would wait for a writer (for ever, with no
// writer), a device would be read as an empty or endless file: each is refused at once
// with the system's reason, as a folder is, and the picture stays as it was.
TEST_F(BmpFile, NoFileButARegularOneIsOpenedOrWaitedFor) {
  const fs::path fifo = dir_ / "fifo.bmp";
  const fs::path socket = dir_ / "socket.bmp";
  const fs::path device = dir_ / "zero.bmp";
  // Nodes left by a run that was broken off would make mkfifo and mknod fail because the name
  // exists. Removing a name that is not there is no error.
  fs::remove(fifo);
  fs::remove(socket);
  fs::remove(device);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // This makes a socket's name in the folder with nothing listening behind it; opening one gives
  // "No such device or address".
  ASSERT_EQ(mknod(socket.c_str(), S_IFSOCK | 0600, 0), 0);
  // A device of the test's own where the system lets it make one (as root), else the
  // system's own /dev/zero.
  const fs::path zero =
      mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 5)) == 0 ? device : fs::path("/dev/zero");
  const struct {
    fs::path path;
    std::string reason;
  } kCases[] = {
      {fifo, "Illegal seek"},   {socket, "No such device or address"},
      {zero, "No such device"}, {"/dev/null", "No such device"},
      {dir_, "Is a directory"},
  };
  TBitmap pic;
  LoadPictureFile(Write("good.bmp", Pal8(40).Build()).string(), pic);
  const TBitmap loaded = pic;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path.string());
    try {
      LoadPictureFile(c.path.string(), pic);
      ADD_FAILURE() << "loaded";
    } catch (const EVelmoraError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file \"" + c.path.string() + "\". " + c.reason);
    }
    EXPECT_EQ(pic, loaded);
  }
  fs::remove(fifo);
  fs::remove(socket);
  fs::remove(device);
}

TEST_F(BmpFile, RelativeNamesAreReportedWithTheCurrentDirectory) {
  TBitmap pic;
  try {
    LoadPictureFile("velmora-no-such-picture.bmp", pic);
    ADD_FAILURE();
  } catch (const EVelmoraError& e) {
    // The loader is given the bare name, but the message must show it joined to the current
    // directory, so the reader learns where it was looked for.
    EXPECT_EQ(e.Message(), "Cannot open file \"" +
                               (fs::current_path() / "velmora-no-such-picture.bmp").string() +
                               "\". No such file or directory");
  }
}

// The headers say which bytes the picture needs; only those are read. Pixels that lie
// past a gap far into a (sparse) file load without the gap being read.
// A folder nested deeper than PATH_MAX, made and removed a level at a time relative to
// the level before: its whole path is too long for any one call. Each level is held as
// an open folder stream, whose descriptor names the next.
class DeepFolder {
 public:
  // levels_[0] is the base and each later entry the folder inside it. A step that fails puts a
  // null at the back, which ends the loop and is what Made() looks for. Each level adds 201
  // characters to path_.
  DeepFolder(const fs::path& base, std::size_t length) : path_(base.string()) {
    levels_.push_back(opendir(base.c_str()));
    while (path_.size() <= length && levels_.back() != nullptr) {
      const int at = dirfd(levels_.back());
      // The result is not looked at: if the folder is already there, the openat below succeeds
      // just the same, and if it could not be made, openat fails and ends the loop.
      mkdirat(at, kLevel.c_str(), 0700);
      const int fd = openat(at, kLevel.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      // The stream takes over the descriptor, so closedir later closes both and there is no
      // separate close for fd.
      levels_.push_back(fd >= 0 ? fdopendir(fd) : nullptr);
      path_ += "/" + kLevel;
    }
  }
  ~DeepFolder() {
    if (!Made()) return;
    // Files go first, since a folder can be removed only when it is empty.
    for (const std::string& name : names_) unlinkat(dirfd(levels_.back()), name.c_str(), 0);
    // Runs from the deepest level down to 1. With three entries, level 2 is closed and removed
    // through level 1, then level 1 through level 0. The base was not made here and is only
    // closed.
    for (std::size_t i = levels_.size(); i-- > 1;) {
      closedir(levels_[i]);
      unlinkat(dirfd(levels_[i - 1]), kLevel.c_str(), AT_REMOVEDIR);
    }
    closedir(levels_[0]);
  }
  // A copy would close the same streams and remove the same folders a second time.
  DeepFolder(const DeepFolder&) = delete;
  DeepFolder& operator=(const DeepFolder&) = delete;

  bool Made() const { return levels_.back() != nullptr; }
  const std::string& Path() const { return path_; }
  std::string Write(const std::string& name, const Bytes& data) {
    // The name is noted before the file is opened, so the destructor also removes a file whose
    // writing failed half way and would otherwise keep the folder from being removed.
    names_.push_back(name);
    const int fd =
        openat(dirfd(levels_.back()), name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    const bool written =
        file != nullptr && std::fwrite(data.data(), 1, data.size(), file) == data.size();
    // Buffered bytes may reach the file only at the close, so a failed close counts as a failed
    // write. Failure is told by an empty string, which the caller must check.
    if (file != nullptr && std::fclose(file) != 0) return {};
    return written ? path_ + "/" + name : std::string();
  }
  std::string Fifo(const std::string& name) {
    names_.push_back(name);
    return mkfifoat(dirfd(levels_.back()), name.c_str(), 0600) == 0 ? path_ + "/" + name
                                                                    : std::string();
  }

 private:
  // 200 characters keep each single name under NAME_MAX, so only the whole path is too long.
  inline static const std::string kLevel = std::string(200, 'd');
  std::string path_;
  std::vector<DIR*> levels_;
  std::vector<std::string> names_;
};

// A picture deep in folders loads however long its path is; what fails there names the
// whole path, with the reason for the file itself, not "File name too long".
TEST_F(BmpFile, PathsLongerThanPathMaxOpen) {
  // The loop stops at the first length above PATH_MAX + 144, so the folder's own path is past the
  // limit before a file name is added.
  DeepFolder deep(dir_, PATH_MAX + 144);
  ASSERT_TRUE(deep.Made());
  ASSERT_GT(deep.Path().size(), static_cast<std::size_t>(PATH_MAX));
  const std::string good = deep.Write("good.bmp", Pal8(40).Build());
  ASSERT_FALSE(good.empty());
  TBitmap pic;
  LoadPictureFile(good, pic);
  EXPECT_EQ(Rgb(pic), (std::vector<std::uint32_t>{B, K, R, G}));
  const TBitmap loaded = pic;

  const std::string fifo = deep.Fifo("fifo.bmp");
  ASSERT_FALSE(fifo.empty());
  const struct {
    std::string path;
    std::string reason;
  } kCases[] = {
      {deep.Path() + "/missing.bmp", "No such file or directory"},
      {deep.Path() + "/no-folder/good.bmp", "No such file or directory"},
      {good + "/good.bmp", "Not a directory"},
      {fifo, "Illegal seek"},  // not waited on: no writer ever comes
      {deep.Path(), "Is a directory"},
      {deep.Path() + "/", "Is a directory"},
      {deep.Path() + "/" + std::string(NAME_MAX + 1, 'n'), "File name too long"},
  };
  for (const auto& c : kCases) {
    // The whole path runs to thousands of characters; its last 40 are enough to tell the cases
    // apart.
    SCOPED_TRACE(c.path.substr(c.path.size() - 40));
    try {
      LoadPictureFile(c.path, pic);
      ADD_FAILURE() << "loaded";
    } catch (const EVelmoraError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file \"" + c.path + "\". " + c.reason);
    }
    EXPECT_EQ(pic, loaded);
  }
}

TEST_F(BmpFile, PixelsFarIntoTheFileLoad) {
  Recipe r = Pal8(40);
  const std::uint32_t far = 0x60000000;  // 1.5 GiB
  r.offBits = far;
  const Bytes pixels = r.pixels;
  // Build now writes just the 70 bytes of headers and table, while the offset already points at
  // the far place that is filled in below.
  r.pixels.clear();
  const fs::path path = Write("far.bmp", r.Build());
  {
    // Opening for both reading and writing keeps the headers already in the file; opening for
    // writing alone would empty it.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    // Writing past the end leaves a hole, which takes no disk space where the file system allows
    // it. The block closes the stream, so the pixels are in the file before the load.
    f.seekp(far);
    f.write(reinterpret_cast<const char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size()));
  }
  TBitmap pic;
  LoadPictureFile(path.string(), pic);
  EXPECT_EQ(Rgb(pic), (std::vector<std::uint32_t>{B, K, R, G}));
  fs::remove(path);
}

TEST_F(BmpFile, ReadFileReadsAtOffsetsAndNotPastTheEnd) {
  Bytes data(200);
  // Each byte holds its own offset, and 200 values fit in a byte, so a read from the wrong place
  // is seen at once.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i);
  TReadFile file(Write("counting.bin", data).string());
  EXPECT_EQ(file.Size(), 200u);
  Bytes got(10);
  // 190 + 10 is exactly the size, so the last byte can still be read.
  file.ReadAt(190, got);
  EXPECT_EQ(got, Bytes(data.begin() + 190, data.end()));
  // The length of the span says how much to read, here the two bytes at 3 and 4.
  file.ReadAt(3, std::span(got).first(2));
  EXPECT_EQ(got[0], 3);
  EXPECT_EQ(got[1], 4);
  // 191 runs one byte past the end and 201 starts beyond it. The last, 2^40, would become 0 if cut
  // to 32 bits and would then read happily from the start.
  for (const std::uint64_t at : {191ull, 201ull, 1ull << 40}) {
    try {
      file.ReadAt(at, got);
      ADD_FAILURE() << at;
    } catch (const EVelmoraError& e) {
      EXPECT_EQ(e.Message(), kReadError);
    }
  }
}

// Every way out of the loader lets go of the file.
TEST_F(BmpFile, NoLoadLeavesTheFileOpen) {
  const auto openFiles = [] {
    std::size_t n = 0;
    // Going through the folder opens a descriptor of its own. It is counted in both calls and so
    // cancels out of the comparison.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
    return n;
  };
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count open files";
  // One file for each way out: a full load, a refused header, pixel data cut short, and a size of
  // 2^29 pixels, past the default limit.
  const std::vector<Bytes> files = {
      Pal8(40).Build(),
      With(Pal8(40), [](Recipe& r) { r.magic = "MB"; }).Build(),
      With(Pal8(40), [](Recipe& r) { r.pixels.resize(3); }).Build(),
      With(Pal8(40),
           [](Recipe& r) {
             r.width = 1 << 15;
             r.height = 1 << 14;
           })
          .Build(),
  };
  const std::size_t before = openFiles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    TBitmap pic;
    try {
      // Whether a file loads or is refused does not matter here and other tests check it, so the
      // exception is dropped and only the count afterwards decides.
      LoadPictureFile(Write("open" + std::to_string(i) + ".bmp", files[i]).string(), pic);
    } catch (const EVelmoraError&) {
    }
  }
  EXPECT_EQ(openFiles(), before);
}

TEST(BmpFileMessage, OutOfMemoryReadsAsWindowsSaysIt) {
  EXPECT_EQ(OutOfMemoryMessage(), kOutOfMemory);
  // This system's piece keeps Windows' words: they are the ones the clock shows here.
  UseSystemOutOfMemoryReason();
  EXPECT_EQ(OutOfMemoryMessage(), kOutOfMemory);
}

// The system's own words, once given, are what every refusal of memory says: a picture
// too large to ask for, and one whose header claims more than the limit.
TEST(BmpFileMessage, SystemWordsForOutOfMemoryReachEveryRefusal) {
  struct Restore {
    // The words set below outlast the calls that set them, so they must be put back even when a
    // check ends the test early. Otherwise later tests that expect kOutOfMemory would fail.
    ~Restore() {
      SetOutOfMemoryReason("Not enough memory resources are available to process this command.");
    }
  } const restore;
  // The line break at the end is dropped but the full stop stays, unlike the reason in a message
  // about opening a file, which loses its stop as well.
  SetOutOfMemoryReason("Nicht gen\xC3\xBCgend Speicher.\r\n");
  const std::string want = "System Error.  Code: 8.\r\nNicht gen\xC3\xBCgend Speicher.";
  EXPECT_EQ(OutOfMemoryMessage(), want);
  SetOutOfMemoryReason("");  // no text from the system: the words before stay
  EXPECT_EQ(OutOfMemoryMessage(), want);

  TBitmap pic;
  try {
    // 2^30 by 2^30 is 2^60 pixels. Multiplied in 32 bits the product would be 0 and look small
    // enough.
    pic.SetSize(1 << 30, 1 << 30);
    ADD_FAILURE() << "a picture past the limit was made";
  } catch (const EVelmoraError& e) {
    EXPECT_EQ(e.Message(), want);
  }
  try {
    // The picture has 2 x 2 = 4 pixels, one more than this call allows, though far below the
    // default limit.
    DecodeBmp(Pal8(40).Build(), pic, BmpLimits{.maxPixels = 3});
    ADD_FAILURE() << "a picture past the call's limit loaded";
  } catch (const EVelmoraError& e) {
    EXPECT_EQ(e.Message(), want);
  }
}

TEST(BmpFileMessage, SystemReasonLosesTrailingStopsBlanksAndControls) {
  EXPECT_EQ(CannotOpenFileMessage("C:\\a.bmp", "The system cannot find the file specified.\r\n"),
            "Cannot open file \"C:\\a.bmp\". The system cannot find the file specified");
  // Stops and blanks are mixed at the end, so they must be taken off together until something else
  // is met; removing one kind and then the other would leave some behind.
  EXPECT_EQ(CannotOpenFileMessage("x", "Access is denied. . \t"),
            "Cannot open file \"x\". Access is denied");
  // Trimming works from the end only, so the stop inside "v1.2" stays.
  EXPECT_EQ(CannotOpenFileMessage("x", "v1.2 busy"), "Cannot open file \"x\". v1.2 busy");
  // The error box then appends its own full stop.
  EXPECT_EQ(ErrorBoxText(CannotOpenFileMessage("x", "Gone.")), "Cannot open file \"x\". Gone.");
}

}  // namespace
}  // namespace velmora
