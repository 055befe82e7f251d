/*
 * Writes captured images out as binary PPM, tells which pixels lie in the face's circle, and
 * searches a capture for an icon. The search renders the icon itself through GDI over the
 * capture's corner colour, then compares the two pixel by pixel, with no tolerance.
 */
#include "tests/wine/screen.h"

#include <cstdio>

#include "platform/win32/dib.h"
#include "platform/win32/owned_handle.h"

namespace velmora_driver {

using velmora::win32::TMemoryDc;
using velmora::win32::TOwnedGdi;
using velmora::win32::TSelection;

namespace {

// `icon` drawn at side x side over a plain `background`, as a tray draws it.
Image DrawnIcon(HICON icon, int side, std::uint32_t background) {
  Image img;
  img.w = side;
  img.h = side;
  const TMemoryDc mem(CreateCompatibleDC(nullptr));
  const BITMAPINFO bi = velmora::win32::TopDown32Dib(side, side);
  void* bits = nullptr;
  const TOwnedGdi<HBITMAP> dib(CreateDIBSection(mem.Get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  // On failure the size is set but px stays empty, which FindIcon tests for.
  if (!mem || !dib || !bits) return img;
  auto* p = static_cast<std::uint32_t*>(bits);
  const size_t count = static_cast<size_t>(side) * static_cast<size_t>(side);
  std::fill(p, p + count, background);
  {
    const TSelection selected(mem.Get(), dib.Get());
    DrawIconEx(mem.Get(), 0, 0, icon, side, side, 0, nullptr, DI_NORMAL);
    // GDI may batch drawing; flush before reading the bits directly.
    GdiFlush();
  }
  // Whatever the top byte holds, it is no colour.
  img.px.assign(p, p + count);
  for (auto& v : img.px) v &= 0xFFFFFFu;
  return img;
}

}  // namespace

bool SavePpm(const Image& img, const std::wstring& path) {
  FILE* f = _wfopen(path.c_str(), L"wb");
  if (!f) return false;
  std::fprintf(f, "P6\n%d %d\n255\n", img.w, img.h);
  for (std::uint32_t v : img.px) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(v >> 16),
                                  static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v)};
    std::fwrite(rgb, 1, 3, f);
  }
  // Buffered bytes may reach the file only here, so a failed flush counts as failure.
  return std::fclose(f) == 0;
}

bool InsideCircle(int x, int y, int w, int h) {
  // Pixel centres are measured from a whole-number middle: at 123 x 117 that is (61,58), so on row
  // 58 x = 3 gives dx = -57.5, inside, and x = 2 gives -58.5, outside.
  const double dx = x + 0.5 - w / 2;
  const double dy = y + 0.5 - h / 2;
  const double r = 58.0 * w / 123.0;
  return dx * dx + dy * dy <= r * r;
}

bool SameImage(const Image& a, const Image& b) {
  return a.w == b.w && a.h == b.h && a.px == b.px;
}

std::optional<POINT> FindIcon(const Image& shown, HICON icon, int side) {
  if (shown.w < side || shown.h < side || shown.px.empty()) return std::nullopt;
  const std::uint32_t background = shown.At(0, 0);
  const Image alone = DrawnIcon(icon, side, background);
  if (alone.px.empty()) return std::nullopt;
  // Row by row, so the topmost match wins, then the leftmost.
  for (int y = 0; y + side <= shown.h; ++y) {
    for (int x = 0; x + side <= shown.w; ++x) {
      bool same = true;
      for (int j = 0; j < side && same; ++j) {
        for (int i = 0; i < side && same; ++i) same = shown.At(x + i, y + j) == alone.At(i, j);
      }
      if (same) return POINT{x, y};
    }
  }
  return std::nullopt;
}

}  // namespace velmora_driver
