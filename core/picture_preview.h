// The picture dialog's OS-free logic, kept apart from the backend so any backend and
// the native tests can reach it: recognising a picture file by its first bytes, reading the sizes
// that metafiles carry in their own headers, fitting a picture into a box, and splitting the
// "name|pattern|..." filter. Everything here trusts nothing about the bytes it is given: short or
// hostile input gives "no picture", never an out-of-range read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/types.h"

namespace velmora {

// The kinds the preview draws. Recognised by content, not by extension: a renamed
// file previews as what it is, and a file that is none of these shows no picture.
enum class TPictureKind {
  None,
  Bitmap,             // "BM"
  Icon,               // icon directory, type 1
  EnhMetafile,        // EMR_HEADER record with the " EMF" signature
  PlaceableMetafile,  // 22-byte placeable header, then a Windows metafile
  Metafile,           // a Windows metafile without the placeable header
};

// Bytes to read from the start of a file so SniffPictureKind can decide.
inline constexpr std::size_t kPictureSniffBytes = 44;
// Size of the placeable header that precedes the metafile proper.
inline constexpr std::size_t kPlaceableHeaderBytes = 22;

namespace picture_detail {

inline std::uint16_t Word(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
inline std::int16_t SWord(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int16_t>(Word(b, at));
}
inline std::uint32_t DWord(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint32_t>(Word(b, at)) |
         (static_cast<std::uint32_t>(Word(b, at + 2)) << 16);
}

// A plain metafile header: type 1 (memory) or 2 (disk), header size 9 words,
// version 0x100 or 0x300.
inline bool IsMetafileHeader(std::span<const std::uint8_t> b) {
  if (b.size() < 18) return false;
  const std::uint16_t type = Word(b, 0);
  const std::uint16_t version = Word(b, 4);
  return (type == 1 || type == 2) && Word(b, 2) == 9 && (version == 0x100 || version == 0x300);
}

}  // namespace picture_detail

// `head` holds the file's first bytes (up to kPictureSniffBytes; fewer for a short file).
inline TPictureKind SniffPictureKind(std::span<const std::uint8_t> head) {
  using namespace picture_detail;
  if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') return TPictureKind::Bitmap;
  if (head.size() >= 6 && Word(head, 0) == 0 && Word(head, 2) == 1 && Word(head, 4) > 0)
    return TPictureKind::Icon;
  if (head.size() >= 44 && DWord(head, 0) == 1 && DWord(head, 40) == 0x464D4520)
    return TPictureKind::EnhMetafile;
  if (head.size() >= 4 && DWord(head, 0) == 0x9AC6CDD7u) return TPictureKind::PlaceableMetafile;
  if (IsMetafileHeader(head)) return TPictureKind::Metafile;
  return TPictureKind::None;
}

// A picture's width and height as its bitmap header states them, signs dropped.
struct TBitmapHeaderSize {
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  std::uint64_t Pixels() const { return std::uint64_t{Width} * Height; }
  friend bool operator==(const TBitmapHeaderSize&, const TBitmapHeaderSize&) = default;
};

// Empty when `head` is not a bitmap file or too short to say.
inline std::optional<TBitmapHeaderSize> BitmapHeaderSize(std::span<const std::uint8_t> head) {
  using namespace picture_detail;
  if (head.size() < 26 || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  const std::uint32_t headerSize = DWord(head, 14);
  if (headerSize == 12) return TBitmapHeaderSize{Word(head, 18), Word(head, 20)};  // OS/2 core
  if (headerSize < 16) return std::nullopt;
  const auto magnitude = [](std::uint32_t v) {
    const std::int64_t s = static_cast<std::int32_t>(v);
    return static_cast<std::uint32_t>(s < 0 ? -s : s);
  };
  return TBitmapHeaderSize{magnitude(DWord(head, 18)), magnitude(DWord(head, 22))};
}

// Pixels a bitmap file's header asks for (width times height, signs dropped), so a
// preview can refuse a file that would need more memory than the clock ever holds.
// Empty when `head` is not a bitmap file or too short to say.
inline std::optional<std::uint64_t> BitmapHeaderPixels(std::span<const std::uint8_t> head) {
  const auto size = BitmapHeaderSize(head);
  if (!size) return std::nullopt;
  return size->Pixels();
}

// The most pixels a preview decodes: a 3840 x 2160 picture still shows. The user
// moves through a folder one file at a time, and each selection decodes on the
// dialog's thread, which is also the clock's; a larger picture shows its size alone.
inline constexpr std::uint64_t kPreviewMaxPixels = std::uint64_t{1} << 23;

// Whether the preview decodes the bitmap whose file starts with `head`.
inline bool PreviewDecodesBitmap(std::span<const std::uint8_t> head) {
  const auto size = BitmapHeaderSize(head);
  return size && size->Pixels() > 0 && size->Pixels() <= kPreviewMaxPixels;
}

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

// Where a picture of the given size goes inside `box`: shrunk to fit with its
// proportions kept (never enlarged unless `enlarge`), centred, at least 1 x 1.
// An empty picture or box gives an empty rectangle.
inline TRect FitPicture(int width, int height, const TRect& box, bool enlarge = false) {
  const std::int64_t boxW = std::int64_t{box.Right} - box.Left;
  const std::int64_t boxH = std::int64_t{box.Bottom} - box.Top;
  if (width <= 0 || height <= 0 || boxW <= 0 || boxH <= 0)
    return TRect{box.Left, box.Top, box.Left, box.Top};
  std::int64_t w = width;
  std::int64_t h = height;
  if (enlarge || w > boxW || h > boxH) {
    // Scale by the tighter of the two ratios, in integers so nothing overflows.
    if (w * boxH > h * boxW) {
      h = std::max<std::int64_t>(1, (h * boxW + w / 2) / w);
      w = boxW;
    } else {
      w = std::max<std::int64_t>(1, (w * boxH + h / 2) / h);
      h = boxH;
    }
  }
  const std::int64_t left = box.Left + (boxW - w) / 2;
  const std::int64_t top = box.Top + (boxH - h) / 2;
  return TRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
               static_cast<std::int32_t>(left + w), static_cast<std::int32_t>(top + h)};
}

// The line under the preview: "W x H", or "(none)" when nothing can be shown.
inline std::string PictureSizeText(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return "(none)";
  return std::to_string(width) + " x " + std::to_string(height);
}

struct TFilterEntry {
  std::string Name;
  std::string Pattern;
  friend bool operator==(const TFilterEntry&, const TFilterEntry&) = default;
};

// Splits "name|pattern|name|pattern" into its pairs. A name left without a pattern
// at the end is dropped: the system's list needs both halves of every entry.
inline std::vector<TFilterEntry> ParseFilter(const std::string& filter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= filter.size() && !filter.empty()) {
    const std::size_t bar = filter.find('|', start);
    if (bar == std::string::npos) {
      parts.push_back(filter.substr(start));
      break;
    }
    parts.push_back(filter.substr(start, bar - start));
    start = bar + 1;
  }
  std::vector<TFilterEntry> entries;
  for (std::size_t i = 0; i + 1 < parts.size(); i += 2) entries.push_back({parts[i], parts[i + 1]});
  return entries;
}

}  // namespace velmora
