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
struct BmpLimits {
  std::uint64_t maxPixels = kMaxPixels;
  int keepWidth = INT_MAX;
  int keepHeight = INT_MAX;
};

}  // namespace velmora
