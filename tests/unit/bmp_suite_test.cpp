// Runs the reader over a public BMP test collection: every file meant to load must
// load with its reference picture's pixels, every file meant to be refused must fail
// with a clean error. The collection lives in tests/data/bmpsuite.
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/bmp_reader.h"
#include "core/error.h"
#include "platform/file_read.h"

#ifdef VELMORA_HAVE_PNG
#include <png.h>
#endif

namespace velmora {
namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(VELMORA_SOURCE_DIR) / "tests" / "data" / "bmpsuite";

constexpr const char* kNotValid = "Bitmap image is not valid";
constexpr const char* kReadError = "Stream read error";
constexpr const char* kOutOfMemory =
    "System Error.  Code: 8.\r\nNot enough memory resources are available to process this "
    "command.";

struct Row {
  std::string file;
  std::string kind;
  std::vector<std::string> refs;
};

std::vector<Row> Manifest() {
  std::vector<Row> rows;
  std::ifstream in(kSuite / "MANIFEST.tsv");
  std::string line;
  std::getline(in, line);  // column names
  while (std::getline(in, line)) {
    std::istringstream cols(line);
    Row r;
    std::string refs;
    if (!std::getline(cols, r.file, '\t') || !std::getline(cols, r.kind, '\t')) continue;
    std::getline(cols, refs);
    std::istringstream each(refs);
    for (std::string ref; std::getline(each, ref, ',');) {
      if (ref != "-" && !ref.empty()) r.refs.push_back(ref);
    }
    rows.push_back(r);
  }
  return rows;
}

std::vector<std::uint8_t> Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What this reader does with each file the collection calls questionable or bad, and
// why. "" means: loads, and matches the given reference (an index into the row's
// references, -1 for any). Anything else is the exact error text.
struct Decision {
  std::string error;
  int ref = -1;
  int tolerance = 0;  // per channel, for references only approximately made
};

const std::map<std::string, Decision>& Decisions() {
  static const std::map<std::string, Decision> d = {
      // Questionable files that load: short or oversized tables, odd offsets, OS/2
      // variants, unusual masks, alpha (dropped: the picture holds opaque colours).
      {"q/pal1p1.bmp", {}},
      {"q/pal2.bmp", {}},
      {"q/pal2color.bmp", {}},
      // RLE pixels skipped by deltas or an early end keep colour-table entry 0.
      {"q/pal4rletrns.bmp", {"", 1}},
      {"q/pal4rlecut.bmp", {"", 1}},
      {"q/pal8rletrns.bmp", {"", 1}},
      {"q/pal8rlecut.bmp", {"", 1}},
      {"q/pal8offs.bmp", {}},
      {"q/pal8oversizepal.bmp", {}},
      {"q/pal8os2-sz.bmp", {}},
      {"q/pal8os2-hs.bmp", {}},
      {"q/pal8os2sp.bmp", {}},
      {"q/pal8os2v2.bmp", {}},
      {"q/pal8os2v2-16.bmp", {}},
      {"q/pal8os2v2-sz.bmp", {}},
      {"q/pal8os2v2-40sz.bmp", {}},
      {"q/rgb16faketrns.bmp", {"", 0}},
      {"q/rgb16-231.bmp", {}},
      {"q/rgb16-3103.bmp", {}},
      {"q/rgba16-4444.bmp", {}},
      {"q/rgba16-5551.bmp", {}},
      {"q/rgba16-1924.bmp", {}},
      {"q/rgb24largepal.bmp", {}},
      {"q/rgb24lprof.bmp", {}},
      {"q/rgb32h52.bmp", {}},
      {"q/rgb32-xbgr.bmp", {}},
      {"q/rgb32fakealpha.bmp", {"", 0}},
      // Its 11-bit values were made from a finer source than the 8-bit reference, so
      // correct rounding lands one step off on some pixels.
      {"q/rgb32-111110.bmp", {"", -1, 1}},
      {"q/rgb32-7187.bmp", {}},
      {"q/rgba32-1.bmp", {}},
      {"q/rgba32-2.bmp", {}},
      {"q/rgba32-1010102.bmp", {}},
      {"q/rgba32-81284.bmp", {}},
      {"q/rgba32-61754.bmp", {}},
      {"q/rgba32abf.bmp", {}},
      {"q/rgba32h56.bmp", {}},
      // Refused: compressions and depths the reader does not take.
      {"q/pal1huffmsb.bmp", {kNotValid}},  // OS/2 Huffman 1D
      {"q/rgb24rle24.bmp", {kNotValid}},   // OS/2 RLE24
      {"q/rgb24jpeg.bmp", {kNotValid}},
      {"q/rgb24png.bmp", {kNotValid}},
      {"q/rgba64.bmp", {kNotValid}},
      // An OS/2 bitmap array ("BA"), not a bitmap file.
      {"x/ba-bm.bmp", {kNotValid}},
      // Bad files: refused with their reason ...
      {"b/badbitcount.bmp", {kNotValid}},
      {"b/badheadersize.bmp", {kNotValid}},
      {"b/badplanes.bmp", {kNotValid}},
      {"b/badwidth.bmp", {kNotValid}},
      {"b/rletopdown.bmp", {kNotValid}},
      {"b/rgb16-880.bmp", {kNotValid}},  // a zero blue mask
      {"b/shortfile.bmp", {kReadError}},
      {"b/reallybig.bmp", {kOutOfMemory}},
      // ... or loaded sensibly: fields the reader ignores or caps.
      {"b/badbitssize.bmp", {}},
      {"b/baddens1.bmp", {}},
      {"b/baddens2.bmp", {}},
      {"b/badfilesize.bmp", {}},
      {"b/badpalettesize.bmp", {}},  // only the first 256 entries count
      {"b/pal8badindex.bmp", {}},    // indexes past the table are black
  };
  return d;
}

// The broken RLE streams are read to whatever they give; they must load at their
// size or fail with one of the reader's texts.
bool IsLooseBadRle(const std::string& file) {
  return file.rfind("b/badrle", 0) == 0;
}

#ifdef VELMORA_HAVE_PNG
struct Rgba {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> px;  // 4 bytes a pixel, top row first
};

bool ReadPng(const fs::path& path, Rgba& out) {
  std::FILE* f = std::fopen(path.string().c_str(), "rb");
  if (f == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_EXPAND | PNG_TRANSFORM_GRAY_TO_RGB | PNG_TRANSFORM_SCALE_16,
               nullptr);
  out.width = static_cast<int>(png_get_image_width(png, info));
  out.height = static_cast<int>(png_get_image_height(png, info));
  const int channels = png_get_channels(png, info);
  png_bytepp rows = png_get_rows(png, info);
  out.px.assign(static_cast<std::size_t>(out.width * out.height * 4), 255);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        out.px[static_cast<std::size_t>((y * out.width + x) * 4 + c)] = rows[y][x * channels + c];
      }
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

// Empty when equal; else where and how the first pixel differs. Pixels the reference
// shows fully transparent carry no colour to compare.
std::string Compare(const TBitmap& got, const Rgba& ref, int tolerance) {
  if (got.Width() != ref.width || got.Height() != ref.height) {
    return "size " + std::to_string(got.Width()) + "x" + std::to_string(got.Height()) + " vs " +
           std::to_string(ref.width) + "x" + std::to_string(ref.height);
  }
  for (int y = 0; y < ref.height; ++y) {
    for (int x = 0; x < ref.width; ++x) {
      const std::uint8_t* p = &ref.px[static_cast<std::size_t>((y * ref.width + x) * 4)];
      if (p[3] == 0) continue;
      const TColor want = RGBColor(p[0], p[1], p[2]);
      const TColor have = got.Pixel(x, y);
      const auto off = [](int a, int b) { return a > b ? a - b : b - a; };
      if (off(GetRValue(have), p[0]) > tolerance || off(GetGValue(have), p[1]) > tolerance ||
          off(GetBValue(have), p[2]) > tolerance) {
        char text[96];
        std::snprintf(text, sizeof text, "pixel (%d,%d): %06X vs %06X", x, y, have, want);
        return text;
      }
    }
  }
  return {};
}
#endif

// A missing collection is a failure: nothing would have been tested.
class BmpSuite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kSuite / "MANIFEST.tsv")) << "no BMP collection at " << kSuite;
  }
};

TEST_F(BmpSuite, GoodAndDecidedFilesLoadWithReferencePixelsOrFailWithTheirText) {
  const auto rows = Manifest();
  ASSERT_GT(rows.size(), 80u);
  int loaded = 0;
  int refused = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file);
    const auto data = Slurp(kSuite / r.file);
    ASSERT_FALSE(data.empty());
    const auto decided = Decisions().find(r.file);
    const bool mustLoad =
        r.kind == "good" || (decided != Decisions().end() && decided->second.error.empty());

    TBitmap sentinel(3, 2);
    sentinel.SetPixel(1, 1, 0x123456);
    TBitmap pic = sentinel;
    std::string error;
    try {
      DecodeBmp(data, pic);
    } catch (const EVelmoraError& e) {
      error = e.Message();
    }

    if (IsLooseBadRle(r.file)) {
      if (error.empty()) {
        EXPECT_EQ(pic.Width(), 127);
        EXPECT_EQ(pic.Height(), 64);
      } else {
        EXPECT_TRUE(error == kReadError || error == kNotValid) << error;
        EXPECT_EQ(pic, sentinel);
      }
      continue;
    }
    ASSERT_TRUE(r.kind == "good" || decided != Decisions().end()) << "no decision for this file";

    if (!mustLoad) {
      EXPECT_EQ(error, decided->second.error);
      EXPECT_EQ(pic, sentinel) << "a failed load changed the picture";
      ++refused;
      continue;
    }
    ASSERT_EQ(error, "");
    ++loaded;
#ifdef VELMORA_HAVE_PNG
    if (r.refs.empty()) continue;
    const int only = decided != Decisions().end() ? decided->second.ref : -1;
    const int tolerance = decided != Decisions().end() ? decided->second.tolerance : 0;
    std::string mismatches;
    bool matched = false;
    for (std::size_t i = 0; i < r.refs.size() && !matched; ++i) {
      if (only >= 0 && static_cast<std::size_t>(only) != i) continue;
      if (r.refs[i].ends_with(".jpg")) continue;
      Rgba ref;
      ASSERT_TRUE(ReadPng(kSuite / "ref" / r.refs[i], ref)) << r.refs[i];
      const std::string diff = Compare(pic, ref, tolerance);
      matched = diff.empty();
      mismatches += r.refs[i] + ": " + diff + "; ";
    }
    EXPECT_TRUE(matched) << mismatches;
#endif
  }
  EXPECT_GT(loaded, 60);
  EXPECT_GT(refused, 10);
}

// Every file of the collection, loaded from disk with only a corner kept (as the face
// loads it), gives the whole picture's corner, or fails with the text the whole
// picture fails with.
TEST_F(BmpSuite, KeptCornersFromFilesAreTheWholePicturesCorners) {
  for (const Row& r : Manifest()) {
    SCOPED_TRACE(r.file);
    const auto data = Slurp(kSuite / r.file);
    std::string wholeError;
    TBitmap whole;
    try {
      DecodeBmp(data, whole);
    } catch (const EVelmoraError& e) {
      wholeError = e.Message();
    }
    for (const auto& [w, h] : {std::pair{1, 1}, std::pair{13, 9}, std::pair{123, 117}}) {
      TBitmap corner;
      std::string error;
      try {
        LoadBmpFile((kSuite / r.file).string(), corner, BmpLimits{.keepWidth = w, .keepHeight = h});
      } catch (const EVelmoraError& e) {
        error = e.Message();
      }
      ASSERT_EQ(error, wholeError) << w << " x " << h;
      if (!error.empty()) continue;
      TBitmap want(std::min(w, whole.Width()), std::min(h, whole.Height()));
      want.Draw(0, 0, whole);
      ASSERT_EQ(corner, want) << w << " x " << h;
    }
  }
}

// Cutting any loadable file of the collection short must never crash or read past it.
TEST_F(BmpSuite, EveryTruncationOfGoodFilesFailsCleanlyOrLoadsTheSamePicture) {
  for (const char* name : {"g/pal1.bmp", "g/pal4rle.bmp", "g/pal8os2.bmp", "g/rgb16-565.bmp",
                           "g/pal8rle.bmp", "q/rgba32abf.bmp", "q/pal8os2v2-16.bmp"}) {
    SCOPED_TRACE(name);
    const auto data = Slurp(kSuite / name);
    TBitmap full;
    DecodeBmp(data, full);
    for (std::size_t len = 1; len < data.size(); ++len) {
      TBitmap pic;
      try {
        DecodeBmp(std::span(data).first(len), pic);
        ASSERT_EQ(pic, full) << "length " << len;
      } catch (const EVelmoraError& e) {
        ASSERT_EQ(e.Message(), kReadError) << "length " << len;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
