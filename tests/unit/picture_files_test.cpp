// The picture dialog's pure logic: recognising picture files by content, the sizes
// metafiles state, fitting into the preview box and splitting the filter.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

#include "core/file_filter.h"
#include "core/metafile_header.h"
#include "core/picture_kind.h"
#include "core/preview_fit.h"

namespace velmora {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutWord(Bytes& b, std::size_t at, std::uint16_t v) {
  // Grows the buffer to fit the field, filling with zeros, so the builders can write fields into
  // an empty vector and leave gaps between them.
  if (b.size() < at + 2) b.resize(at + 2);
  // Low byte first, the order these file formats use.
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutDword(Bytes& b, std::size_t at, std::uint32_t v) {
  // The low word goes first as well, so 0x9AC6CDD7 is stored as D7 CD C6 9A.
  PutWord(b, at, static_cast<std::uint16_t>(v));
  PutWord(b, at + 2, static_cast<std::uint16_t>(v >> 16));
}

// 54 bytes are a 14-byte file header and a 40-byte info header, with no pixel data behind them.
// The header size at offset 14 tells a reader how wide the size fields are.
Bytes BitmapHead(std::uint32_t headerSize, std::int32_t width, std::int32_t height) {
  Bytes b(54, 0);
  b[0] = 'B';
  b[1] = 'M';
  PutDword(b, 14, headerSize);
  // The 12-byte core header has 16-bit width and height at 18 and 20; the larger headers have
  // 32-bit ones at 18 and 22. The casts keep the bits of a negative value, which marks a top-down
  // picture when it is the height.
  if (headerSize == 12) {
    PutWord(b, 18, static_cast<std::uint16_t>(width));
    PutWord(b, 20, static_cast<std::uint16_t>(height));
  } else {
    PutDword(b, 18, static_cast<std::uint32_t>(width));
    PutDword(b, 22, static_cast<std::uint32_t>(height));
  }
  return b;
}

Bytes IconHead(std::uint16_t type, std::uint16_t count) {
  Bytes b;
  PutWord(b, 0, 0);
  PutWord(b, 2, type);
  PutWord(b, 4, count);
  // A 6-byte directory and one blank 16-byte entry, whatever count claims.
  b.resize(22, 0);
  return b;
}

// The signature fills bytes 40 to 43, which is why a 43-byte prefix of this header must not be
// recognised.
Bytes EnhMetafileHead() {
  Bytes b(88, 0);
  PutDword(b, 0, 1);            // EMR_HEADER
  PutDword(b, 4, 88);           // record size
  PutDword(b, 40, 0x464D4520);  // " EMF"
  return b;
}

// A plain metafile: 9-word header, then the given records (function, parameters),
// then the end record. The header's size field counts every word.
Bytes Metafile(std::initializer_list<std::vector<std::uint16_t>> records, std::uint16_t type = 1) {
  Bytes b;
  PutWord(b, 0, type);
  PutWord(b, 2, 9);
  PutWord(b, 4, 0x300);
  // Offsets here are in bytes while the sizes stored in the file are in 16-bit words: the 9-word
  // header ends at byte 18.
  std::size_t at = 18;
  for (const auto& r : records) {
    // A record is a two-word size, a one-word function and its parameters. r[0] is the function,
    // hence the minus one: {kSetWindowExt, 150, 300} takes 3 + 2 = 5 words, or 10 bytes.
    PutDword(b, at, static_cast<std::uint32_t>(3 + r.size() - 1));
    PutWord(b, at + 4, r[0]);
    for (std::size_t i = 1; i < r.size(); ++i) PutWord(b, at + 4 + 2 * i, r[i]);
    at += 2 * (3 + r.size() - 1);
  }
  PutDword(b, at, 3);
  PutWord(b, at + 4, 0);
  at += 6;
  // Written last because the total is known only now. With no records it is 18 + 6 = 24 bytes, so
  // 12 words.
  PutDword(b, 6, static_cast<std::uint32_t>(at / 2));
  return b;
}

Bytes Placeable(std::int16_t l, std::int16_t t, std::int16_t r, std::int16_t bottom,
                std::uint16_t inch) {
  Bytes b;
  PutDword(b, 0, 0x9AC6CDD7u);
  PutWord(b, 4, 0);
  PutWord(b, 6, static_cast<std::uint16_t>(l));
  PutWord(b, 8, static_cast<std::uint16_t>(t));
  PutWord(b, 10, static_cast<std::uint16_t>(r));
  PutWord(b, 12, static_cast<std::uint16_t>(bottom));
  PutWord(b, 14, inch);
  // The bytes after the units, the checksum among them, stay zero, so a reader that insisted on a
  // correct checksum would turn these samples down.
  b.resize(kPlaceableHeaderBytes, 0);
  const Bytes inner = Metafile({});
  b.insert(b.end(), inner.begin(), inner.end());
  return b;
}

Bytes Prefix(const Bytes& b, std::size_t n) {
  // The clamp lets a caller ask for more bytes than there are and get the whole buffer; without it
  // the end iterator would run past the vector.
  return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}

TEST(PicturePreview, SniffRecognisesEachKindByContent) {
  const Bytes metafileDisk = Metafile({}, 2);
  // Longer than the 18-byte metafile header, so it has to be refused for its content and not its
  // length.
  const Bytes text = {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!',
                      '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!', '!'};
  Bytes badVersion = Metafile({});
  // Replaces the version 0x300 that Metafile writes at offset 4.
  PutWord(badVersion, 4, 0x200);
  const struct {
    const char* name;
    Bytes head;
    TPictureKind kind;
  } cases[] = {
      {"bitmap", BitmapHead(40, 127, 64), TPictureKind::Bitmap},
      {"bitmap, two bytes are enough", {'B', 'M'}, TPictureKind::Bitmap},
      {"icon", IconHead(1, 1), TPictureKind::Icon},
      {"cursor is not an icon", IconHead(2, 1), TPictureKind::None},
      {"icon directory with no images", IconHead(1, 0), TPictureKind::None},
      {"enhanced metafile", EnhMetafileHead(), TPictureKind::EnhMetafile},
      {"enhanced metafile cut before its signature", Prefix(EnhMetafileHead(), 43),
       TPictureKind::None},
      {"placeable metafile", Placeable(0, 0, 100, 50, 96), TPictureKind::PlaceableMetafile},
      {"memory metafile", Metafile({}), TPictureKind::Metafile},
      {"disk metafile", metafileDisk, TPictureKind::Metafile},
      {"metafile of an unknown version", badVersion, TPictureKind::None},
      {"metafile header cut short", Prefix(Metafile({}), 17), TPictureKind::None},
      {"text", text, TPictureKind::None},
      {"one byte", {'B'}, TPictureKind::None},
      {"empty", {}, TPictureKind::None},
  };
  for (const auto& c : cases) {
    // The kind must be clear from the first kPictureSniffBytes alone, so each sample is cut to
    // that length.
    EXPECT_EQ(SniffPictureKind(Prefix(c.head, kPictureSniffBytes)), c.kind) << c.name;
  }
}

TEST(PicturePreview, BitmapHeaderPixelsGuardsTheAllocation) {
  EXPECT_EQ(BitmapHeaderPixels(BitmapHead(40, 127, 64)), 127u * 64u);
  EXPECT_EQ(BitmapHeaderPixels(BitmapHead(40, 127, -64)), 127u * 64u);   // top-down
  EXPECT_EQ(BitmapHeaderPixels(BitmapHead(12, 300, 200)), 300u * 200u);  // OS/2 core header
  // The most negative width must not overflow into a small or negative count.
  const auto extreme =
      BitmapHeaderPixels(BitmapHead(40, std::numeric_limits<std::int32_t>::min(), 2));
  // Stops the test here when there is no value, as the next line dereferences the optional.
  ASSERT_TRUE(extreme.has_value());
  // The width counts as 2^31, and times 2 that is 2^32, one more than 32 bits can hold.
  EXPECT_EQ(*extreme, (std::uint64_t{1} << 31) * 2);
  // The height occupies bytes 22 to 25, so 25 bytes end one short of it.
  EXPECT_FALSE(BitmapHeaderPixels(Prefix(BitmapHead(40, 1, 1), 25)).has_value());
  EXPECT_FALSE(BitmapHeaderPixels(BitmapHead(8, 1, 1)).has_value());  // impossible header size
  EXPECT_FALSE(BitmapHeaderPixels(IconHead(1, 1)).has_value());
}

// The cases close in on the budget from both sides: 3840 x 2160 is 8,294,400 pixels and decodes,
// 4096 x 2049 is 8,392,704 and does not. The size is judged from the header alone, so a small file
// claiming a huge picture is turned down before any decoding.
TEST(PicturePreview, PreviewDecodesOnlyBitmapsWithinThePixelBudget) {
  const struct {
    const char* what;
    Bytes head;
    bool decodes;
  } cases[] = {
      {"a 4K screen picture", BitmapHead(40, 3840, 2160), true},
      {"top-down, one pixel", BitmapHead(40, 1, -1), true},
      {"OS/2 core header", BitmapHead(12, 300, 200), true},
      {"10000 x 10000", BitmapHead(40, 10000, 10000), false},
      {"one row over the budget", BitmapHead(40, 4096, 2049), false},
      {"16384 x 16384 claimed by a tiny run-length file", BitmapHead(40, 16384, -16384), false},
      {"no pixels", BitmapHead(40, 0, 100), false},
      {"most negative width", BitmapHead(40, std::numeric_limits<std::int32_t>::min(), 1), false},
      {"cut inside the header", Prefix(BitmapHead(40, 1, 1), 25), false},
      {"an icon", IconHead(1, 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(PreviewDecodesBitmap(c.head), c.decodes) << c.what;
  EXPECT_EQ(BitmapHeaderSize(BitmapHead(40, 10000, -10000)), (TBitmapHeaderSize{10000, 10000}))
      << "the size line still tells the size of a picture it does not decode";
}

TEST(PicturePreview, PlaceableExtentReadsTheBoxAndRejectsUnusableOnes) {
  const auto extent = PlaceableExtent(Placeable(10, 20, 310, 170, 1440));
  ASSERT_TRUE(extent.has_value());
  // 310 - 10; the box holds edges, not a size.
  EXPECT_EQ(extent->Width, 300);
  EXPECT_EQ(extent->Height, 150);
  EXPECT_EQ(extent->UnitsPerInch, 1440);
  // A box stored right-to-left still has a size.
  const auto reversed = PlaceableExtent(Placeable(300, 150, 0, 0, 96));
  ASSERT_TRUE(reversed.has_value());
  EXPECT_EQ(reversed->Width, 300);
  EXPECT_EQ(reversed->Height, 150);
  EXPECT_FALSE(PlaceableExtent(Placeable(0, 0, 100, 50, 0)).has_value());  // no units
  EXPECT_FALSE(PlaceableExtent(Placeable(0, 0, 0, 50, 96)).has_value());   // no width
  EXPECT_FALSE(PlaceableExtent(Prefix(Placeable(0, 0, 100, 50, 96), 21)).has_value());
  // A plain metafile lacks the placeable key and so has no box to read.
  EXPECT_FALSE(PlaceableExtent(Metafile({})).has_value());
}

TEST(PicturePreview, MetafileWindowExtentWalksTheRecords) {
  constexpr std::uint16_t kSetMapMode = 0x0103;
  constexpr std::uint16_t kSetWindowOrg = 0x020B;
  constexpr std::uint16_t kSetWindowExt = 0x020C;
  // Parameters are stored y first.
  const auto found = MetafileWindowExtent(
      Metafile({{kSetMapMode, 8}, {kSetWindowOrg, 0, 0}, {kSetWindowExt, 150, 300}}));
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->Width, 300);
  EXPECT_EQ(found->Height, 150);
  // Zero means no scale is known: the window extent is in logical units and says nothing of
  // inches.
  EXPECT_EQ(found->UnitsPerInch, 0);
  // A negative extent (a flipped axis) still gives a size.
  const auto flipped =
      MetafileWindowExtent(Metafile({{kSetWindowExt, static_cast<std::uint16_t>(-150), 300}}));
  ASSERT_TRUE(flipped.has_value());
  // -150 is stored as the word 0xFF6A. Read as unsigned it would be 65386, so the parameter has to
  // be taken as signed before its sign is dropped.
  EXPECT_EQ(flipped->Height, 150);

  EXPECT_FALSE(MetafileWindowExtent(Metafile({{kSetMapMode, 8}})).has_value());
  // A height of zero gives no usable size, so it counts as no extent.
  EXPECT_FALSE(MetafileWindowExtent(Metafile({{kSetWindowExt, 0, 300}})).has_value());

  // A record claiming zero words would never advance; one claiming more than the
  // file holds would read past it. Both end the walk.
  Bytes stuck = Metafile({{kSetMapMode, 8}, {kSetWindowExt, 150, 300}});
  // Offset 18 is the size field of the first record. The valid extent record behind it must stay
  // unreached.
  PutDword(stuck, 18, 0);
  EXPECT_FALSE(MetafileWindowExtent(stuck).has_value());
  Bytes overlong = Metafile({{kSetMapMode, 8}, {kSetWindowExt, 150, 300}});
  PutDword(overlong, 18, 0xFFFFFFFFu);
  EXPECT_FALSE(MetafileWindowExtent(overlong).has_value());
  // Cut inside the extent record's parameters.
  const Bytes whole = Metafile({{kSetWindowExt, 150, 300}});
  // Eight bytes of the record cover its size, its function and the y extent; x is cut off.
  EXPECT_FALSE(MetafileWindowExtent(Prefix(whole, 18 + 8)).has_value());
}

TEST(PicturePreview, MetafileBitsSizeNeverExceedsTheBuffer) {
  const Bytes m = Metafile({{0x0103, 8}});
  // 18 header bytes, an 8-byte record and the 6-byte end record: 32 bytes, stated as 16 words.
  EXPECT_EQ(MetafileBitsSize(m), m.size());
  Bytes padded = m;
  padded.resize(m.size() + 10, 0);  // trailing bytes beyond the stated size are ignored
  EXPECT_EQ(MetafileBitsSize(padded), m.size());
  // The header still states 32 bytes but 30 are there, and using the stated size would read past
  // the buffer.
  EXPECT_FALSE(MetafileBitsSize(Prefix(m, m.size() - 2)).has_value());
  Bytes tiny = m;
  // 8 words are 16 bytes, less than the 18 of the header.
  PutDword(tiny, 6, 8);  // smaller than its own header
  EXPECT_FALSE(MetafileBitsSize(tiny).has_value());
  EXPECT_FALSE(MetafileBitsSize(BitmapHead(40, 1, 1)).has_value());
}

// The scale is that of the tighter side, and the slack on the other side is halved. 100 x 400
// becomes 40 x 160 with left edge 10 + (160 - 40) / 2 = 70. For 100000 x 1 the scaled height would
// vanish, so it is held at 1. An unusable size gives an empty rectangle at the box's top left
// corner.
TEST(PicturePreview, FitPictureShrinksKeepsProportionsAndCentres) {
  const TRect box{10, 20, 170, 180};  // 160 x 160
  const struct {
    const char* name;
    int w, h;
    bool enlarge;
    TRect want;
  } cases[] = {
      {"smaller: natural size, centred", 32, 32, false, {74, 84, 106, 116}},
      {"smaller, enlarged to fit", 32, 16, true, {10, 60, 170, 140}},
      {"wider than the box", 320, 160, false, {10, 60, 170, 140}},
      {"taller than the box", 100, 400, false, {70, 20, 110, 180}},
      {"exactly the box", 160, 160, false, {10, 20, 170, 180}},
      {"a thin line keeps one pixel", 100000, 1, false, {10, 99, 170, 100}},
      {"largest sizes do not overflow",
       std::numeric_limits<int>::max(),
       std::numeric_limits<int>::max(),
       false,
       {10, 20, 170, 180}},
      {"empty picture", 0, 64, false, {10, 20, 10, 20}},
      {"negative size", -5, 64, false, {10, 20, 10, 20}},
  };
  for (const auto& c : cases) EXPECT_EQ(FitPicture(c.w, c.h, box, c.enlarge), c.want) << c.name;
  EXPECT_EQ(FitPicture(10, 10, TRect{5, 5, 5, 50}), (TRect{5, 5, 5, 5})) << "empty box";
}

TEST(PicturePreview, SizeTextAndFilterSplitting) {
  EXPECT_EQ(PictureSizeText(127, 64), "127 x 64");
  EXPECT_EQ(PictureSizeText(0, 64), "(none)");
  // 2^31 does not fit a 32-bit int, yet a header with the most negative width yields it, so the
  // text is made from 64-bit values.
  EXPECT_EQ(PictureSizeText(std::int64_t{1} << 31, 1), "2147483648 x 1");

  const std::vector<TFilterEntry> five = {
      {"All (*.bmp;*.ico;*.emf;*.wmf)", "*.bmp;*.ico;*.emf;*.wmf"},
      {"Bitmaps (*.bmp)", "*.bmp"},
      {"Icons (*.ico)", "*.ico"},
      {"Enhanced Metafiles (*.emf)", "*.emf"},
      {"Metafiles (*.wmf)", "*.wmf"},
  };
  std::string joined;
  // Builds the "name|pattern|name|pattern" form from the entries expected back. Semicolons inside
  // a pattern are not separators at this level.
  for (const auto& e : five) joined += (joined.empty() ? "" : "|") + e.Name + "|" + e.Pattern;
  EXPECT_EQ(ParseFilter(joined), five);

  EXPECT_TRUE(ParseFilter("").empty());
  EXPECT_TRUE(ParseFilter("Bitmaps").empty()) << "a name without a pattern is no entry";
  EXPECT_EQ(ParseFilter("Bitmaps|*.bmp|Icons"), (std::vector<TFilterEntry>{{"Bitmaps", "*.bmp"}}));
  // The bar makes the difference: with it the entry stays, with an empty pattern; without it, as
  // in "Bitmaps" above, there is no entry.
  EXPECT_EQ(ParseFilter("Any|"), (std::vector<TFilterEntry>{{"Any", ""}}));
}

}  // namespace
}  // namespace velmora
