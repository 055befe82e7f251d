// A 32-bit raster surface; every pixel a TColor. A fresh surface is white.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/types.h"

namespace velmora {

class TCanvas;

// A read-only view of a surface's pixels, top row first, comparable with any range of
// colours (a std::vector<TColor> among them).
class TPixelView : public std::span<const TColor> {
 public:
  using std::span<const TColor>::span;
  template <typename Range>
  friend bool operator==(TPixelView a, const Range& b) {
    return std::equal(a.begin(), a.end(), std::begin(b), std::end(b));
  }
};

class TBitmap {
 public:
  TBitmap() = default;
  TBitmap(int width, int height) { SetSize(width, height); }
  TBitmap(const TBitmap& other);
  TBitmap(TBitmap&& other) noexcept { Swap(other); }
  TBitmap& operator=(TBitmap other) noexcept {
    Swap(other);
    return *this;
  }
  ~TBitmap() = default;

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // Resizes and fills white; a size of zero on either axis leaves an empty picture.
  // Throws EVelmoraError when the size is negative, and the system's out-of-memory
  // text when the picture is too large to hold.
  void SetSize(int width, int height);

  // As SetSize, but the pixels are left unset: for a caller that writes every one of
  // them before the picture is read (debug builds mark them with kUnwrittenPixel).
  void SetSizeForOverwrite(int width, int height);

  TColor Pixel(int x, int y) const {
    return pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                   static_cast<std::size_t>(x)];
  }
  void SetPixel(int x, int y, TColor c) {
    pixels_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
            static_cast<std::size_t>(x)] = c;
  }
  bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  const TColor* Row(int y) const { return pixels_.get() + static_cast<std::size_t>(y) * Stride(); }
  TColor* Row(int y) { return pixels_.get() + static_cast<std::size_t>(y) * Stride(); }
  TPixelView Pixels() const { return {pixels_.get(), Count()}; }
  std::size_t Stride() const { return static_cast<std::size_t>(width_); }

  // Copies `src` with its top-left corner at (x, y); pixels falling outside are skipped.
  void Draw(int x, int y, const TBitmap& src);

  void Swap(TBitmap& other) noexcept {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    pixels_.swap(other.pixels_);
  }

  friend bool operator==(const TBitmap& a, const TBitmap& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.Pixels() == b.Pixels();
  }

 private:
  std::size_t Count() const {
    return static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  }

  int width_ = 0;
  int height_ = 0;
  // Not a std::vector: its elements are always initialised, and a picture a decoder
  // is about to overwrite need not be filled first.
  std::unique_ptr<TColor[]> pixels_;
};

// What debug builds put into pixels SetSizeForOverwrite leaves unset. Its top byte is
// never set in a colour, so a pixel a decoder forgot stands out.
inline constexpr TColor kUnwrittenPixel = 0xA5E1C3B7;

}  // namespace velmora
