// The sizes Windows metafiles state in their own headers and records, read without
// the system: a bound on the bytes handed to it, and the extent a preview draws at.
// Short or hostile input gives no size, never an out-of-range read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "core/picture_kind.h"

namespace velmora {

// Size of the placeable header that precedes the metafile proper.
inline constexpr std::size_t kPlaceableHeaderBytes = 22;

// Bytes of metafile data the header's own size field covers (header included). Empty
// when the header is not a metafile's, or claims more than `bits` holds: the system
// would then read past the buffer.
inline std::optional<std::size_t> MetafileBitsSize(std::span<const std::uint8_t> bits) {
  using namespace picture_detail;
  if (!IsMetafileHeader(bits)) return std::nullopt;
  const std::uint64_t bytes = std::uint64_t{DWord(bits, 6)} * 2;
  if (bytes < 18 || bytes > bits.size()) return std::nullopt;
  return static_cast<std::size_t>(bytes);
}

// A metafile's size as its file states it: logical width and height, and how many of
// those units make an inch (0 when the file does not say, as a plain metafile).
struct TMetafileExtent {
  int Width = 0;
  int Height = 0;
  int UnitsPerInch = 0;
};

// The bounding box of a placeable header. Empty when the box or the units are unusable.
inline std::optional<TMetafileExtent> PlaceableExtent(std::span<const std::uint8_t> file) {
  using namespace picture_detail;
  if (file.size() < kPlaceableHeaderBytes || DWord(file, 0) != 0x9AC6CDD7u) return std::nullopt;
  const int width = std::abs(SWord(file, 10) - SWord(file, 6));
  const int height = std::abs(SWord(file, 12) - SWord(file, 8));
  const int inch = Word(file, 14);
  if (width == 0 || height == 0 || inch == 0) return std::nullopt;
  return TMetafileExtent{width, height, inch};
}

// A plain metafile states no size; its drawing scale comes from the window extent it
// sets (SetWindowExt). Walks the records from the header on and takes the first one;
// empty when there is none, or the records run off the end or stop making progress.
inline std::optional<TMetafileExtent> MetafileWindowExtent(std::span<const std::uint8_t> bits) {
  using namespace picture_detail;
  if (!IsMetafileHeader(bits)) return std::nullopt;
  constexpr std::uint16_t kSetWindowExt = 0x020C;
  constexpr std::uint16_t kEof = 0x0000;
  std::size_t at = 18;  // the header is 9 words
  while (at + 6 <= bits.size()) {
    const std::uint64_t words = DWord(bits, at);
    const std::uint16_t function = Word(bits, at + 4);
    if (function == kEof || words < 3 || words * 2 > bits.size() - at) break;
    if (function == kSetWindowExt && words >= 5) {
      // Parameters are stored in reverse order: y extent, then x extent.
      const int height = std::abs(SWord(bits, at + 6));
      const int width = std::abs(SWord(bits, at + 8));
      if (width == 0 || height == 0) return std::nullopt;
      return TMetafileExtent{width, height, 0};
    }
    at += static_cast<std::size_t>(words * 2);
  }
  return std::nullopt;
}

}  // namespace velmora
