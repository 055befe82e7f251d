/*
 * Owns the pixel storage of a picture: sizing, deep copying and clipped drawing. Both sizing calls
 * end in SetSizeForOverwrite, which replaces the old pixels instead of carrying them over.
 */
#include "core/bitmap.h"

#include <algorithm>
#include <new>

#include "core/error.h"
#include "core/file_read.h"
#include "core/limits.h"

namespace velmora {

TBitmap::TBitmap(const TBitmap& other) : width_(other.width_), height_(other.height_) {
  if (other.Count() == 0) return;
  pixels_ = std::make_unique_for_overwrite<TColor[]>(Count());
  std::copy_n(other.pixels_.get(), Count(), pixels_.get());
}

void TBitmap::SetSize(int width, int height) {
  SetSizeForOverwrite(width, height);
  std::fill_n(pixels_.get(), Count(), clWhite);
}

void TBitmap::SetSizeForOverwrite(int width, int height) {
  if (width < 0 || height < 0) throw EVelmoraError("Invalid bitmap size");
  if (width == 0 || height == 0) {
    // Zero on one side clears both, so 0 by 5 compares equal to an empty picture.
    width = 0;
    height = 0;
  }
  // Multiplied in 64 bits, so a huge size cannot wrap round and pass the limit.
  const auto count = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  // A picture past the limit is one the system would not be asked for: it is refused as
  // the system refuses memory.
  if (count > kMaxPixels) throw EVelmoraError(OutOfMemoryMessage());
  // Allocated before any member changes, so a throw leaves the old picture whole.
  std::unique_ptr<TColor[]> fresh;
  try {
    if (count != 0)
      fresh = std::make_unique_for_overwrite<TColor[]>(static_cast<std::size_t>(count));
  } catch (const std::bad_alloc&) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
#ifndef NDEBUG
  std::fill_n(fresh.get(), count, kUnwrittenPixel);
#endif
  pixels_.swap(fresh);
  width_ = width;
  height_ = height;
}

void TBitmap::Draw(int x, int y, const TBitmap& src) {
  const int x0 = std::max(0, x);
  const int y0 = std::max(0, y);
  const int x1 = std::min(width_, x + src.Width());
  const int y1 = std::min(height_, y + src.Height());
  // A negative width must not reach the copy below; an empty row range just ends the loop.
  if (x0 >= x1) return;
  for (int row = y0; row < y1; ++row) {
    // With x at -3, x0 is 0 and copying starts at source column 3.
    const TColor* from = src.Row(row - y) + (x0 - x);
    std::copy(from, from + (x1 - x0), Row(row) + x0);
  }
}

}  // namespace velmora
