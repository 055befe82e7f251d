// What a picture file is, told by its first bytes, and the size a bitmap's header
// states: what the picture dialog's preview and its larger view go by. Nothing here
// trusts the bytes it is given: short or hostile input gives "no picture", never an
// out-of-range read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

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

}  // namespace velmora
