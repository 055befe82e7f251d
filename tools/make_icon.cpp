// velmora-make-icon: draws the application icon MAINICON with the clock's own canvas
// and writes it as a Windows icon file (one 32 x 32 image, 32 bits with alpha).
//   velmora-make-icon resources/velmora.ico
// The icon is a ring one pixel wide, 27 pixels across and 28 high (columns 3 to 29,
// rows 3 to 30), in red 51, green 102, blue 0, on a fully transparent ground.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <vector>

#include "core/bitmap.h"
#include "core/canvas.h"
#include "core/types.h"

namespace {

using namespace velmora;

constexpr int kSize = 32;
constexpr TColor kRingColor = RGBColor(51, 102, 0);
// Any colour but the ring's marks the ground, which becomes transparent.
constexpr TColor kGround = clWhite;

TBitmap DrawRing() {
  TBitmap picture(kSize, kSize);  // white
  TCanvas canvas(picture);
  canvas.Pen.Color = kRingColor;
  canvas.Pen.SetWidth(1);
  canvas.Brush.SetStyle(TBrushStyle::bsClear);
  // The box's right and bottom edges are excluded: columns 3..29, rows 3..30.
  canvas.Ellipse(3, 3, 30, 31);
  return picture;
}

void Put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v & 0xFF));
  out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// An .ico holding one image: the icon directory, one entry, then the image as a
// BITMAPINFOHEADER whose height counts both masks (2 x 32), the 32-bit colour rows
// bottom-up with alpha, and the 1-bit AND mask (1 = transparent) for old readers.
std::vector<std::uint8_t> EncodeIcon(const TBitmap& picture) {
  constexpr std::uint32_t kHeaderSize = 40;
  constexpr std::uint32_t kColorBytes = kSize * kSize * 4;
  constexpr std::uint32_t kMaskRowBytes = ((kSize + 31) / 32) * 4;
  constexpr std::uint32_t kMaskBytes = kMaskRowBytes * kSize;
  constexpr std::uint32_t kImageBytes = kHeaderSize + kColorBytes + kMaskBytes;
  constexpr std::uint32_t kImageOffset = 6 + 16;

  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // type: icon
  Put16(out, 1);  // one image
  out.push_back(kSize);
  out.push_back(kSize);
  out.push_back(0);  // no palette
  out.push_back(0);  // reserved
  Put16(out, 1);     // planes
  Put16(out, 32);    // bits per pixel
  Put32(out, kImageBytes);
  Put32(out, kImageOffset);

  Put32(out, kHeaderSize);
  Put32(out, kSize);
  Put32(out, kSize * 2);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);  // BI_RGB
  Put32(out, kColorBytes + kMaskBytes);
  for (int i = 0; i < 4; ++i) Put32(out, 0);

  for (int y = kSize - 1; y >= 0; --y) {
    for (int x = 0; x < kSize; ++x) {
      const TColor c = picture.Pixel(x, y);
      const bool ring = c != kGround;
      out.push_back(ring ? GetBValue(c) : 0);
      out.push_back(ring ? GetGValue(c) : 0);
      out.push_back(ring ? GetRValue(c) : 0);
      out.push_back(ring ? 0xFF : 0x00);
    }
  }
  for (int y = kSize - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(kMaskRowBytes, 0);
    for (int x = 0; x < kSize; ++x) {
      if (picture.Pixel(x, y) == kGround) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: velmora-make-icon OUT.ico\n";
    return 64;
  }
  const std::vector<std::uint8_t> bytes = EncodeIcon(DrawRing());
  std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    std::cerr << "velmora-make-icon: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
