// The committed application icon (resources/velmora.ico, MAINICON).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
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

// Reads the one 32 x 32, 32-bit image of the icon file; rows top-down.
std::vector<std::vector<IconPixel>> ReadIcon() {
  std::ifstream f(VELMORA_SOURCE_DIR "/resources/velmora.ico", std::ios::binary);
  const std::vector<std::uint8_t> b{std::istreambuf_iterator<char>(f), {}};
  EXPECT_GE(b.size(), 22u);
  EXPECT_EQ(Le(b, 0, 2), 0u);  // reserved
  EXPECT_EQ(Le(b, 2, 2), 1u);  // icon
  EXPECT_EQ(Le(b, 4, 2), 1u);  // one image
  EXPECT_EQ(b.at(6), 32);
  EXPECT_EQ(b.at(7), 32);
  EXPECT_EQ(Le(b, 12, 2), 32u);  // bits per pixel
  const std::size_t bytes = Le(b, 14, 4);
  const std::size_t at = Le(b, 18, 4);
  EXPECT_EQ(at + bytes, b.size());
  EXPECT_EQ(Le(b, at + 4, 4), 32u);
  EXPECT_EQ(Le(b, at + 8, 4), 64u);  // colour and mask rows together
  EXPECT_EQ(Le(b, at + 14, 2), 32u);
  const std::size_t colors = at + Le(b, at, 4);
  const std::size_t mask = colors + 32 * 32 * 4;
  std::vector<std::vector<IconPixel>> rows(32, std::vector<IconPixel>(32));
  for (int y = 0; y < 32; ++y) {
    const auto file_row = static_cast<std::size_t>(31 - y);  // stored bottom-up
    for (int x = 0; x < 32; ++x) {
      const std::size_t p = colors + (file_row * 32 + static_cast<std::size_t>(x)) * 4;
      const std::uint8_t m = b.at(mask + file_row * 4 + static_cast<std::size_t>(x / 8));
      rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = {
          b.at(p + 2), b.at(p + 1), b.at(p), b.at(p + 3), ((m >> (7 - x % 8)) & 1) != 0};
    }
  }
  return rows;
}

TEST(ApplicationIcon, IsTheThinGreenRingOnATransparentGround) {
  const auto icon = ReadIcon();
  auto ring = [&](int x, int y) {
    if (x < 0 || y < 0 || x > 31 || y > 31) return false;
    return icon[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)].a != 0;
  };
  int left = 32, right = -1, top = 32, bottom = -1, count = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const IconPixel& p = icon[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
      // Fully opaque ring or fully transparent ground; the old-style mask agrees.
      ASSERT_TRUE(p.a == 0 || p.a == 255);
      EXPECT_EQ(p.masked, p.a == 0);
      if (p.a == 0) continue;
      EXPECT_EQ(RGBColor(p.r, p.g, p.b), RGBColor(51, 102, 0));
      // One pixel wide: no ring pixel is walled in by ring on all four sides.
      EXPECT_FALSE(ring(x - 1, y) && ring(x + 1, y) && ring(x, y - 1) && ring(x, y + 1));
      // A ring, not a disc: the centre stays clear.
      EXPECT_FALSE(x > 8 && x < 24 && y > 8 && y < 24);
      // Mirror-symmetric about the box's vertical centre line (columns 3 and 29).
      EXPECT_TRUE(ring(32 - x, y));
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
      ++count;
    }
  }
  EXPECT_EQ(left, 3);
  EXPECT_EQ(right, 29);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(bottom, 30);
  EXPECT_GT(count, 60);  // closed all round, roughly the circumference
}

}  // namespace
}  // namespace velmora
