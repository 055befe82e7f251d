// The committed application icons: resources/velmora.ico, the Linux program's, and
// resources/velmora-windows.ico, velmora.exe's MAINICON.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <utility>
#include <vector>

#include "core/types.h"

namespace velmora {
namespace {

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + static_cast<std::size_t>(i));
  return v;
}

struct IconPixel {
  std::uint8_t r, g, b, a;
  bool masked;  // the 1-bit AND mask says transparent
};

struct IconImage {
  int size = 0;
  std::vector<std::vector<IconPixel>> rows;  // top-down; none for a PNG image
  bool png = false;
  const IconPixel& at(int x, int y) const {
    return rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
  }
};

constexpr char kLinuxIcon[] = VELMORA_SOURCE_DIR "/resources/velmora.ico";
constexpr char kWindowsIcon[] = VELMORA_SOURCE_DIR "/resources/velmora-windows.ico";

std::vector<std::uint8_t> FileBytes(const char* path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::uint32_t Be32(const std::vector<std::uint8_t>& b, std::size_t at) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < 4; ++i) v = (v << 8) | b.at(at + i);
  return v;
}

// Reads every image of the icon file: each a square, 32 bits with alpha and the AND
// mask, or a PNG file whose header is checked (256 pixels: the directory says 0).
std::vector<IconImage> ReadIcon(const char* path = kLinuxIcon) {
  const std::vector<std::uint8_t> b = FileBytes(path);
  EXPECT_GE(b.size(), 6u);
  EXPECT_EQ(Le(b, 0, 2), 0u);  // reserved
  EXPECT_EQ(Le(b, 2, 2), 1u);  // icon
  const std::size_t count = Le(b, 4, 2);
  std::vector<IconImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const int size = b.at(entry) == 0 ? 256 : b.at(entry);
    SCOPED_TRACE(testing::Message() << "image " << i << ", " << size << " pixels");
    EXPECT_EQ(b.at(entry + 1), b.at(entry));
    EXPECT_EQ(Le(b, entry + 6, 2), 32u);  // bits per pixel
    const std::size_t bytes = Le(b, entry + 8, 4);
    const std::size_t at = Le(b, entry + 12, 4);
    EXPECT_LE(at + bytes, b.size());
    if (Be32(b, at) == 0x89504E47u) {
      // PNG: signature, then IHDR with width, height, 8 bits, RGBA.
      EXPECT_EQ(Be32(b, at + 12), 0x49484452u);  // "IHDR"
      EXPECT_EQ(Be32(b, at + 16), static_cast<std::uint32_t>(size));
      EXPECT_EQ(Be32(b, at + 20), static_cast<std::uint32_t>(size));
      EXPECT_EQ(b.at(at + 24), 8);
      EXPECT_EQ(b.at(at + 25), 6);
      images.push_back({size, {}, true});
      continue;
    }
    EXPECT_EQ(Le(b, at + 4, 4), static_cast<std::uint32_t>(size));
    EXPECT_EQ(Le(b, at + 8, 4), static_cast<std::uint32_t>(2 * size));  // colour and mask rows
    EXPECT_EQ(Le(b, at + 14, 2), 32u);
    const std::size_t colors = at + Le(b, at, 4);
    const auto side = static_cast<std::size_t>(size);
    const std::size_t mask = colors + side * side * 4;
    const std::size_t mask_row = (side + 31) / 32 * 4;
    EXPECT_EQ(mask + mask_row * side, at + bytes);
    IconImage image{size, std::vector<std::vector<IconPixel>>(side, std::vector<IconPixel>(side)),
                    false};
    for (std::size_t y = 0; y < side; ++y) {
      const std::size_t file_row = side - 1 - y;  // stored bottom-up
      for (std::size_t x = 0; x < side; ++x) {
        const std::size_t p = colors + (file_row * side + x) * 4;
        const std::uint8_t m = b.at(mask + file_row * mask_row + x / 8);
        image.rows[y][x] = {b.at(p + 2), b.at(p + 1), b.at(p), b.at(p + 3),
                            ((m >> (7 - x % 8)) & 1) != 0};
      }
    }
    images.push_back(std::move(image));
  }
  return images;
}

constexpr TColor kRing = RGBColor(51, 102, 0);

TColor ColorOf(const IconPixel& p) {
  return RGBColor(p.r, p.g, p.b);
}

TEST(ApplicationIcon, HoldsEachSizeOnceWithAlphaAndAMaskThatAgree) {
  const auto images = ReadIcon();
  std::set<int> sizes;
  for (const IconImage& image : images) {
    SCOPED_TRACE(testing::Message() << image.size << " pixels");
    EXPECT_TRUE(sizes.insert(image.size).second) << "twice";
    for (int y = 0; y < image.size; ++y) {
      for (int x = 0; x < image.size; ++x) {
        const IconPixel& p = image.at(x, y);
        // Readers without alpha go by the mask: clear exactly where alpha is nothing.
        ASSERT_EQ(p.masked, p.a == 0) << x << "," << y;
        if (p.a == 0) {
          ASSERT_EQ(ColorOf(p), 0u) << x << "," << y;
        }
      }
    }
    EXPECT_EQ(image.at(0, 0).a, 0);  // a round face: the corners are clear
    EXPECT_EQ(image.at(image.size - 1, image.size - 1).a, 0);
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 20, 22, 24, 28, 32, 40, 44, 48, 64, 88, 96}));
}

// The exe carries only what a tray and Explorer ask for, its large sizes as PNG, and
// each bitmap is the Linux icon's own image of that size, pixel for pixel.
TEST(ApplicationIcon, TheExesIconHoldsTheWindowsSizesDrawnAsTheLinuxOnes) {
  const auto linux_images = ReadIcon(kLinuxIcon);
  const auto windows_images = ReadIcon(kWindowsIcon);
  std::set<int> sizes;
  for (const IconImage& image : windows_images) {
    SCOPED_TRACE(testing::Message() << image.size << " pixels");
    EXPECT_TRUE(sizes.insert(image.size).second) << "twice";
    EXPECT_EQ(image.png, image.size >= 48);
    if (image.png) continue;
    const auto same = std::find_if(linux_images.begin(), linux_images.end(),
                                   [&](const IconImage& l) { return l.size == image.size; });
    ASSERT_NE(same, linux_images.end());
    for (int y = 0; y < image.size; ++y) {
      for (int x = 0; x < image.size; ++x) {
        const IconPixel& a = image.at(x, y);
        const IconPixel& b = same->at(x, y);
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.masked == b.masked)
            << x << "," << y;
      }
    }
  }
  EXPECT_EQ(sizes, (std::set<int>{16, 20, 24, 32, 40, 48, 64, 256}));
  // A 256-pixel bitmap alone would be 264 KiB; the whole file stays small.
  EXPECT_LT(FileBytes(kWindowsIcon).size(), 32u * 1024u);
}

// Every size, the smallest first of all, is a clock face: an opaque disc whose edge
// is a closed ring in the ring's colour, one or two pixels thick up to 64 pixels (a
// 24th of the side above), and dark hands in it.
TEST(ApplicationIcon, EverySizeIsAFilledFaceInAClosedRingWithHands) {
  for (const IconImage& image : ReadIcon()) {
    if (image.png) continue;
    SCOPED_TRACE(testing::Message() << image.size << " pixels");
    const double centre = image.size / 2.0;
    // Walk in from the edge along 72 rays: the first opaque pixel on each is the ring,
    // and a pixel a third of the way in is the opaque face.
    for (int ray = 0; ray < 72; ++ray) {
      const double angle = ray * 5.0 * 3.14159265358979 / 180.0;
      auto pixel = [&](double r) -> const IconPixel& {
        const int x = std::clamp(static_cast<int>(centre + std::sin(angle) * r), 0, image.size - 1);
        const int y = std::clamp(static_cast<int>(centre - std::cos(angle) * r), 0, image.size - 1);
        return image.at(x, y);
      };
      double r = centre;
      while (r > 0 && pixel(r).a != 255) r -= 0.125;
      SCOPED_TRACE(testing::Message() << "ray at " << ray * 5 << " degrees");
      EXPECT_EQ(ColorOf(pixel(r)), kRing);
      EXPECT_EQ(pixel(centre / 3).a, 255);
    }
    // The ring's thickness, counted in from the edge at three, six, nine and twelve.
    const int mid = (image.size - 1) / 2;
    for (const auto& [dx, dy, x0, y0] :
         {std::array<int, 4>{1, 0, 0, mid}, std::array<int, 4>{-1, 0, image.size - 1, mid},
          std::array<int, 4>{0, 1, mid, 0}, std::array<int, 4>{0, -1, mid, image.size - 1}}) {
      int x = x0, y = y0;
      while (image.at(x, y).a != 255) x += dx, y += dy;
      int thick = 0;
      while (ColorOf(image.at(x, y)) == kRing) ++thick, x += dx, y += dy;
      EXPECT_GE(thick, 1);
      EXPECT_LE(thick, std::max(2, image.size / 24));
    }
    int dark = 0;
    for (const auto& row : image.rows) {
      for (const IconPixel& p : row) dark += p.a == 255 && p.r < 64 && p.g < 64 && p.b < 64;
    }
    EXPECT_GE(dark, image.size / 2) << "no hands to be seen";
  }
}

}  // namespace
}  // namespace velmora
