/*
 * Reads the directory of a Windows icon file, picks one of its images and wraps that image as an
 * icon file of its own. ParseIconDirectory lists the entries whose bytes lie inside the file, and
 * IconImageHeader then reads size and depth from an image's own first bytes. ChooseIconImage takes
 * both results as parallel lists and compares the headers' sizes, not the directory's claimed
 * ones. Malformed input yields an empty optional or a shorter list, and nothing is kept between
 * calls.
 */
#include "core/icon_directory.h"

#include <algorithm>

#include "core/byte_order.h"

namespace velmora {

namespace {

constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// PNG keeps its sizes below 2^31.
constexpr std::uint32_t kPngMaxSide = 0x7FFFFFFF;

std::optional<TIconImage> PngHeader(std::span<const std::uint8_t> b) {
  // 33 bytes are the 8-byte signature and the whole IHDR chunk: length, type, 13 data bytes and
  // checksum.
  if (b.size() < 33) return std::nullopt;
  if (Be32(b, 8) != 13 || b[12] != 'I' || b[13] != 'H' || b[14] != 'D' || b[15] != 'R')
    return std::nullopt;
  const std::uint32_t width = Be32(b, 16);
  const std::uint32_t height = Be32(b, 20);
  if (width == 0 || height == 0 || width > kPngMaxSide || height > kPngMaxSide) return std::nullopt;
  const unsigned depth = b[24];
  unsigned channels = 0;
  switch (b[25]) {
    case 0:  // grey
    case 3:  // palette
      channels = 1;
      break;
    case 2:  // RGB
      channels = 3;
      break;
    case 4:  // grey and alpha
      channels = 2;
      break;
    case 6:  // RGBA
      channels = 4;
      break;
    default:
      return std::nullopt;
  }
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return std::nullopt;
  // Depth is per channel, so 8-bit RGBA counts as 32 bits per pixel and a palette image as its
  // index depth.
  return TIconImage{TIconImageFormat::Png, width, height, depth * channels};
}

std::optional<TIconImage> DibHeader(std::span<const std::uint8_t> b) {
  if (b.size() < 40 || Le32(b, 0) != 40) return std::nullopt;
  const auto width = static_cast<std::int32_t>(Le32(b, 4));
  const auto rows = static_cast<std::int32_t>(Le32(b, 8));  // the image and its mask
  const unsigned planes = Le16(b, 12);
  const unsigned bits = Le16(b, 14);
  const std::uint32_t compression = Le32(b, 16);
  // The height covers image and mask, so 64 rows mean a 32-pixel image and fewer than 2 leave
  // none. Read as signed, a negative height is refused too.
  if (width <= 0 || rows < 2 || planes != 1 || compression != 0) return std::nullopt;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return std::nullopt;
  return TIconImage{TIconImageFormat::Dib, static_cast<std::uint32_t>(width),
                    static_cast<std::uint32_t>(rows / 2), bits};
}

}  // namespace

std::optional<std::size_t> IconEntryCount(std::span<const std::uint8_t> head) {
  // The reserved word must be 0 and the type 1, which marks an icon; a cursor file has type 2.
  if (head.size() < kIconHeaderBytes || Le16(head, 0) != 0 || Le16(head, 2) != 1)
    return std::nullopt;
  const std::size_t count = Le16(head, 4);
  if (count == 0 || count > kMaxIconEntries) return std::nullopt;
  return count;
}

std::vector<TIconEntry> ParseIconDirectory(std::span<const std::uint8_t> directory,
                                           std::uint64_t fileLength) {
  std::vector<TIconEntry> entries;
  const auto count = IconEntryCount(directory);
  if (!count) return entries;
  const std::uint64_t end = kIconHeaderBytes + *count * kIconEntryBytes;
  if (directory.size() < end || fileLength < end) return entries;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t at = kIconHeaderBytes + i * kIconEntryBytes;
    TIconEntry e;
    // One byte cannot hold 256, so the format writes it as 0.
    e.ClaimedWidth = directory[at] == 0 ? 256u : directory[at];
    e.ClaimedHeight = directory[at + 1] == 0 ? 256u : directory[at + 1];
    e.BitCount = Le16(directory, at + 6);
    e.Size = Le32(directory, at + 8);
    e.Offset = Le32(directory, at + 12);
    // Checked without a sum that could wrap: the image lies between the directory's
    // end and the file's.
    if (e.Size == 0 || e.Offset < end || e.Offset > fileLength || e.Size > fileLength - e.Offset)
      continue;
    // Entries that fail are left out, so an index into this list may differ from the position in
    // the file.
    entries.push_back(e);
  }
  return entries;
}

std::optional<TIconImage> IconImageHeader(std::span<const std::uint8_t> image) {
  // The length test must come first, since std::equal reads eight bytes without checking.
  if (image.size() >= 8 &&
      std::equal(std::begin(kPngSignature), std::end(kPngSignature), image.begin()))
    return PngHeader(image);
  return DibHeader(image);
}

TIconChoice ChooseIconImage(std::span<const TIconEntry> entries,
                            std::span<const std::optional<TIconImage>> images,
                            std::uint64_t maxPixels, std::uint64_t maxBytes) {
  TIconChoice choice;
  // Pixel count decides and depth breaks a tie; on a full tie the earlier image stays. A negative
  // index means nothing is chosen yet. Both images are dereferenced unchecked, so the loop must
  // skip empty ones first.
  const auto larger = [&](std::size_t a, int b) {
    if (b < 0) return true;
    const TIconImage& x = *images[a];
    const TIconImage& y = *images[static_cast<std::size_t>(b)];
    return x.Pixels() != y.Pixels() ? x.Pixels() > y.Pixels() : x.BitsPerPixel > y.BitsPerPixel;
  };
  const std::size_t count = std::min(entries.size(), images.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (!images[i]) continue;
    if (larger(i, choice.Largest)) choice.Largest = static_cast<int>(i);
    // Largest ignores the limits while Shown must meet both, so the two can differ. A value equal
    // to its limit still passes.
    const bool within = images[i]->Pixels() <= maxPixels && entries[i].Size <= maxBytes;
    if (within && larger(i, choice.Shown)) choice.Shown = static_cast<int>(i);
  }
  return choice;
}

std::vector<std::uint8_t> OneImageIcon(const TIconImage& image,
                                       std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> out;
  out.reserve(kIconHeaderBytes + kIconEntryBytes + bytes.size());
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  // The reverse of the parser's rule: 48 is stored as 48, 256 and above as 0.
  const auto side = [](std::uint32_t v) { return static_cast<std::uint8_t>(v >= 256 ? 0 : v); };
  out.push_back(side(image.Width));
  out.push_back(side(image.Height));
  out.push_back(0);  // colours
  out.push_back(0);  // reserved
  Put16(out, 1);     // planes
  Put16(out, image.BitsPerPixel);
  Put32(out, static_cast<std::uint32_t>(bytes.size()));
  // The image starts right after the single directory entry, and its bytes are copied unchanged.
  Put32(out, kIconHeaderBytes + kIconEntryBytes);
  out.insert(out.end(), bytes.begin(), bytes.end());
  return out;
}

}  // namespace velmora
