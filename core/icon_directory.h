// The directory of an icon file and the headers of its images, read by the picture
// dialog's preview. Pure: bytes in, entries out. An icon's directory states each
// image's size in one byte per side, so it cannot tell a 256 x 256 image from a far
// larger one; the size that counts is the one the image's own header gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace velmora {

inline constexpr std::size_t kIconHeaderBytes = 6;
inline constexpr std::size_t kIconEntryBytes = 16;
// More images than any icon carries; a directory that claims more is refused rather
// than read.
inline constexpr std::size_t kMaxIconEntries = 256;
// What IconImageHeader needs of an image: a PNG's signature and IHDR chunk (33 bytes)
// or a DIB's BITMAPINFOHEADER (40 bytes).
inline constexpr std::size_t kIconImageHeadBytes = 40;

// One directory entry: where its image lies in the file, and what the entry claims.
struct TIconEntry {
  std::uint64_t Offset = 0;
  std::uint64_t Size = 0;
  unsigned ClaimedWidth = 0;  // 1 to 256 (the directory's 0 means 256)
  unsigned ClaimedHeight = 0;
  unsigned BitCount = 0;
  friend bool operator==(const TIconEntry&, const TIconEntry&) = default;
};

// How many entries the directory starting with `head` (its first 6 bytes or more)
// has: empty when it is no icon directory or claims more than kMaxIconEntries.
std::optional<std::size_t> IconEntryCount(std::span<const std::uint8_t> head);

// The entries of the directory held in `directory` (the file's first bytes, header and
// entries; a directory cut short is refused). An entry whose image does not lie
// wholly inside a file of `fileLength` bytes, or overlaps the directory, is left out.
// Empty when it is no icon directory.
std::vector<TIconEntry> ParseIconDirectory(std::span<const std::uint8_t> directory,
                                           std::uint64_t fileLength);

enum class TIconImageFormat { Png, Dib };

// What an image's own header says about it.
struct TIconImage {
  TIconImageFormat Format = TIconImageFormat::Dib;
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;  // a DIB's rows without its mask: biHeight / 2
  unsigned BitsPerPixel = 0;
  std::uint64_t Pixels() const { return std::uint64_t{Width} * Height; }
  friend bool operator==(const TIconImage&, const TIconImage&) = default;
};

// Reads the header at the start of an image's bytes (up to kIconImageHeadBytes of
// them): a PNG's IHDR width and height, or an uncompressed DIB's biWidth and
// biHeight / 2. Empty for anything else, or a size of zero.
std::optional<TIconImage> IconImageHeader(std::span<const std::uint8_t> image);

// Which image the preview shows and which size it states.
struct TIconChoice {
  int Shown = -1;    // the largest image (real pixels, then bits per pixel) within the
                     // bounds, or -1
  int Largest = -1;  // the largest image of all, for the size line when none is shown
};

// `images[i]` is entry i's header (empty when unreadable), `entries[i]` the entry.
// An image is within the bounds when it has at most `maxPixels` pixels and its entry
// at most `maxBytes` bytes.
TIconChoice ChooseIconImage(std::span<const TIconEntry> entries,
                            std::span<const std::optional<TIconImage>> images,
                            std::uint64_t maxPixels, std::uint64_t maxBytes);

// A file of one icon image: a directory of one entry, telling the image's real size as
// far as a byte can, and the image's bytes after it; for a decoder that reads icon
// files only.
std::vector<std::uint8_t> OneImageIcon(const TIconImage& image,
                                       std::span<const std::uint8_t> bytes);

}  // namespace velmora
