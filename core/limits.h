// How large a picture the clock agrees to hold.
#pragma once

#include <climits>
#include <cstdint>

namespace velmora {

// 2^28 pixels (1 GiB of 32-bit pixels): a 16384 x 16384 picture still fits.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// The most of a picture file the reader looks at: the largest picture at 32 bits a
// pixel plus room for headers, tables and a gap. Run-length data that goes on past this
// point counts as cut short, so no file makes the loader hold more than a legitimate
// picture would need.
inline constexpr std::uint64_t kMaxFileBytes = kMaxPixels * 4 + (std::uint64_t{64} << 20);

// Limits of one call to the bitmap reader. The defaults are the clock's own; a caller
// that must not spend time on legitimately huge pictures (the fuzz target) sets lower
// ones. A picture over `maxPixels` is refused as the system refuses memory.
//
// A caller that only ever shows the picture's top-left corner (the face, whose pattern
// is anchored at its origin) names that block's size in `keepWidth` x `keepHeight`:
// the picture it gets is that block, or the whole picture when it is smaller, and the
// rest of the file is walked past or skipped, never held. Which files load or fail,
// and with which text, does not change with it.
//
// A caller that shows the picture in a box (the picture dialog's preview) names the
// box in `fitWidth` x `fitHeight` instead: the picture it gets is reduced to the size
// FitPicture gives for that box (never enlarged), each of its pixels the file's pixel
// nearest to its centre (SampledIndex), and only the rows and columns sampled are
// decoded, so the whole picture is never held. The kept block is then ignored; which
// files load or fail, and with which text, does not change with it either.
struct BmpLimits {
  std::uint64_t maxPixels = kMaxPixels;
  int keepWidth = INT_MAX;
  int keepHeight = INT_MAX;
  int fitWidth = 0;  // 0: no reduction
  int fitHeight = 0;
};

// The file's column (or row), of `from` of them, that pixel `index` of `to` samples when
// a picture is reduced: the one under the pixel's centre, floor((2i + 1) * from / 2to).
inline int SampledIndex(int index, int to, int from) {
  return static_cast<int>((std::int64_t{2} * index + 1) * from / (std::int64_t{2} * to));
}

}  // namespace velmora
