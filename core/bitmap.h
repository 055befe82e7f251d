// A 32-bit raster surface; every pixel a TColor. A fresh surface is white.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/types.h"

namespace velmora {

class TCanvas;

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // Resizes and fills white; a size of zero on either axis leaves an empty picture.
  // Throws EVelmoraError when the size is negative, and the system's out-of-memory
  // text when the picture is too large to hold.
  void SetSize(int width, int height);

  TColor Pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  void SetPixel(int x, int y, TColor c) {
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = c;
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  const TColor* Row(int y) const { return pixels_.data() + static_cast<std::size_t>(y) * Stride(); }
  TColor* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * Stride(); }
  const std::vector<TColor>& Pixels() const { return pixels_; }
  std::size_t Stride() const { return static_cast<std::size_t>(width_); }

  // Copies `src` with its top-left corner at (x, y); pixels falling outside are skipped.
  void Draw(int x, int y, const TBitmap& src);

  // Reads a Windows bitmap file. On success the picture is replaced; on failure an
  // EVelmoraError carries the user-facing text and the picture stays as it was.
  // A file of length zero empties the picture without an error.
  void LoadFromFile(const std::string& path);

  void Swap(TBitmap& other) noexcept {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    pixels_.swap(other.pixels_);
  }

  friend bool operator==(const TBitmap&, const TBitmap&) = default;

 private:
  int width_ = 0;
  int height_ = 0;
  std::vector<TColor> pixels_;
};

}  // namespace velmora
