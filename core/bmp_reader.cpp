#include "core/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <vector>

#include "core/error.h"
#include "core/file_read.h"

namespace velmora {

namespace {

constexpr std::size_t kFileHeaderSize = 14;

// Compression values of the info header. OS/2 2.x gives 3 and 4 other meanings
// (Huffman 1D, RLE24); neither is taken, so an OS/2 header only ever sees 0 to 2.
constexpr std::uint32_t kBiRgb = 0;
constexpr std::uint32_t kBiRle8 = 1;
constexpr std::uint32_t kBiRle4 = 2;
constexpr std::uint32_t kBiBitfields = 3;
constexpr std::uint32_t kBiAlphaBitfields = 6;

[[noreturn]] void ReadError() {
  throw EVelmoraError("Stream read error");
}
[[noreturn]] void NotValid() {
  throw EVelmoraError("Bitmap image is not valid");
}

// Little-endian fields of the file; any read past its end is a stream read error.
class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> data) : d_(data) {}

  std::size_t Size() const { return d_.size(); }
  const std::uint8_t* At(std::size_t at) const { return d_.data() + at; }

  void Need(std::uint64_t at, std::uint64_t count) const {
    if (at > d_.size() || count > d_.size() - at) ReadError();
  }
  std::uint16_t U16(std::size_t at) const {
    Need(at, 2);
    return static_cast<std::uint16_t>(d_[at] | (d_[at + 1] << 8));
  }
  std::uint32_t U32(std::size_t at) const {
    Need(at, 4);
    return static_cast<std::uint32_t>(d_[at]) | (static_cast<std::uint32_t>(d_[at + 1]) << 8) |
           (static_cast<std::uint32_t>(d_[at + 2]) << 16) |
           (static_cast<std::uint32_t>(d_[at + 3]) << 24);
  }
  std::int32_t I32(std::size_t at) const { return static_cast<std::int32_t>(U32(at)); }

 private:
  std::span<const std::uint8_t> d_;
};

// One colour channel of a 16- or 32-bit pixel: a contiguous mask whose n-bit value is
// scaled to 0..255 (rounded), so a 5-bit 31 becomes 255, not 248.
class Channel {
 public:
  explicit Channel(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) NotValid();
    shift_ = std::countr_zero(mask);
    max_ = mask >> shift_;
    if ((max_ & (max_ + 1)) != 0) NotValid();  // a gap in the mask
    if (max_ != 0xFF && max_ <= 0xFFFF) {
      lut_.resize(std::size_t{max_} + 1);
      for (std::uint32_t v = 0; v <= max_; ++v) lut_[v] = Scale(v);
    }
  }

  std::uint8_t Get(std::uint32_t pixel) const {
    const std::uint32_t v = (pixel & mask_) >> shift_;
    if (max_ == 0xFF) return static_cast<std::uint8_t>(v);
    if (!lut_.empty()) return lut_[v];
    return Scale(v);
  }

 private:
  std::uint8_t Scale(std::uint32_t v) const {
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max_ / 2) / max_);
  }

  std::uint32_t mask_;
  int shift_ = 0;
  std::uint32_t max_ = 0;
  std::vector<std::uint8_t> lut_;
};

using Palette = std::array<TColor, 256>;  // entries the file does not give stay black

struct Layout {
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue, for 16 and 32 bits
  std::size_t dataStart = 0;
};

void DecodeIndexedRow(const std::uint8_t* src, TColor* dst, int width, int bitCount,
                      const Palette& pal) {
  if (bitCount == 8) {
    for (int x = 0; x < width; ++x) dst[x] = pal[src[x]];
    return;
  }
  const unsigned mask = (1u << bitCount) - 1u;
  const unsigned perByte = 8u / static_cast<unsigned>(bitCount);
  for (int x = 0; x < width; ++x) {
    const auto ux = static_cast<unsigned>(x);
    const unsigned shift = 8u - static_cast<unsigned>(bitCount) * (ux % perByte + 1u);
    dst[x] = pal[(static_cast<unsigned>(src[ux / perByte]) >> shift) & mask];
  }
}

void DecodeUncompressed(const Bytes& file, const Layout& L, const Palette& pal, TBitmap& img) {
  const std::uint64_t bits =
      std::uint64_t{static_cast<std::uint32_t>(L.width)} * static_cast<std::uint32_t>(L.bitCount);
  const std::uint64_t stride = (bits + 31) / 32 * 4;
  const std::uint64_t rowBytes = (bits + 7) / 8;
  // The last row's padding may be missing; its pixels may not.
  file.Need(L.dataStart, stride * static_cast<std::uint64_t>(L.height - 1) + rowBytes);

  img.SetSize(L.width, L.height);
  const bool masked = L.bitCount == 16 || L.bitCount == 32;
  const std::array<Channel, 3> ch{Channel(masked ? L.masks[0] : 1),
                                  Channel(masked ? L.masks[1] : 1),
                                  Channel(masked ? L.masks[2] : 1)};

  for (int r = 0; r < L.height; ++r) {
    const std::uint8_t* src =
        file.At(L.dataStart + static_cast<std::size_t>(stride) * static_cast<std::size_t>(r));
    TColor* dst = img.Row(L.topDown ? r : L.height - 1 - r);
    switch (L.bitCount) {
      case 24:
        for (int x = 0; x < L.width; ++x, src += 3) {
          dst[x] = static_cast<TColor>(src[2]) | (static_cast<TColor>(src[1]) << 8) |
                   (static_cast<TColor>(src[0]) << 16);
        }
        break;
      case 16:
        for (int x = 0; x < L.width; ++x, src += 2) {
          const std::uint32_t v = static_cast<std::uint32_t>(src[0] | (src[1] << 8));
          dst[x] = RGBColor(ch[0].Get(v), ch[1].Get(v), ch[2].Get(v));
        }
        break;
      case 32:
        for (int x = 0; x < L.width; ++x, src += 4) {
          const std::uint32_t v = static_cast<std::uint32_t>(src[0]) |
                                  (static_cast<std::uint32_t>(src[1]) << 8) |
                                  (static_cast<std::uint32_t>(src[2]) << 16) |
                                  (static_cast<std::uint32_t>(src[3]) << 24);
          dst[x] = RGBColor(ch[0].Get(v), ch[1].Get(v), ch[2].Get(v));
        }
        break;
      default:
        DecodeIndexedRow(src, dst, L.width, L.bitCount, pal);
        break;
    }
  }
}

// BI_RLE8 / BI_RLE4, rows bottom-up. Pixels that deltas, line ends or an early end of
// bitmap skip keep colour-table entry 0; runs past the right edge are cut, and codes
// that move past the last row end the picture. Data that runs out before the picture
// is finished is a truncated file.
void DecodeRle(const Bytes& file, const Layout& L, const Palette& pal, TBitmap& img) {
  img.SetSize(L.width, L.height);
  std::fill(img.Row(0), img.Row(0) + img.Stride() * static_cast<std::size_t>(L.height), pal[0]);

  const bool four = L.compression == kBiRle4;
  const std::uint8_t* d = file.At(L.dataStart);
  const std::size_t n = file.Size() - L.dataStart;
  const std::int64_t w = L.width;
  std::size_t p = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;  // counted from the bottom row

  while (y < L.height) {
    if (n - p < 2) ReadError();
    const unsigned count = d[p];
    const unsigned code = d[p + 1];
    p += 2;
    TColor* row = img.Row(L.height - 1 - static_cast<int>(y));
    if (count > 0) {
      const std::int64_t end = std::min<std::int64_t>(x + count, w);
      if (four) {
        const TColor c[2] = {pal[code >> 4], pal[code & 0x0F]};
        for (std::int64_t i = x; i < end; ++i) row[i] = c[(i - x) & 1];
      } else {
        if (x < end) std::fill(row + x, row + end, pal[code]);
      }
      x += count;
    } else if (code == 0) {  // end of line
      x = 0;
      ++y;
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta
      if (n - p < 2) ReadError();
      x += d[p];
      y += d[p + 1];
      p += 2;
    } else {  // absolute run of `code` pixels, padded to a 16-bit boundary
      const std::size_t bytes = four ? (code + 1) / 2 : code;
      if (n - p < bytes) ReadError();
      for (unsigned i = 0; i < code; ++i) {
        if (x + i >= w) break;
        const unsigned idx =
            four ? (static_cast<unsigned>(d[p + i / 2]) >> ((i & 1) ? 0 : 4)) & 0x0Fu : d[p + i];
        row[x + i] = pal[idx];
      }
      x += code;
      p += std::min(n - p, bytes + (bytes & 1));
    }
  }
}

Layout ReadLayout(const Bytes& file, Palette& pal, std::uint64_t maxPixels) {
  if (file.Size() < kFileHeaderSize) ReadError();
  if (file.At(0)[0] != 'B' || file.At(0)[1] != 'M') NotValid();
  // The file header's size field is ignored: writers get it wrong too often.
  const std::uint32_t offBits = file.U32(10);
  const std::uint32_t hs = file.U32(14);

  const bool core = hs == 12;
  const bool windows = hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124;
  const bool os2 = !core && !windows && hs >= 16 && hs <= 64;
  if (!core && !windows && !os2) NotValid();
  file.Need(kFileHeaderSize, hs);

  std::int64_t width = 0;
  std::int64_t height = 0;
  unsigned planes = 0;
  unsigned bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t clrUsed = 0;
  if (core) {
    width = file.U16(18);
    height = file.U16(20);
    planes = file.U16(22);
    bitCount = file.U16(24);
  } else {
    width = file.I32(18);
    height = file.I32(22);
    planes = file.U16(26);
    bitCount = file.U16(28);
    if (hs >= 20) compression = file.U32(30);
    if (hs >= 36) clrUsed = file.U32(46);
  }

  if (planes != 1) NotValid();
  if (width <= 0 || height == 0 || height == INT32_MIN) NotValid();

  Layout L;
  L.topDown = height < 0;
  L.compression = compression;
  const std::int64_t rows = height < 0 ? -height : height;

  switch (compression) {
    case kBiRgb:
      if (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8 && bitCount != 16 &&
          bitCount != 24 && bitCount != 32) {
        NotValid();
      }
      break;
    case kBiRle8:
    case kBiRle4:
      if (bitCount != (compression == kBiRle8 ? 8u : 4u) || L.topDown) NotValid();
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (!windows || (bitCount != 16 && bitCount != 32)) NotValid();
      break;
    default:  // JPEG, PNG, CMYK variants, OS/2 Huffman and RLE24
      NotValid();
  }

  const std::uint64_t limit = std::min(maxPixels, kMaxPixels);
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(rows) > limit) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
  L.width = static_cast<int>(width);
  L.height = static_cast<int>(rows);
  L.bitCount = static_cast<int>(bitCount);

  std::size_t pos = kFileHeaderSize + hs;
  if (compression == kBiBitfields || compression == kBiAlphaBitfields) {
    if (hs == 40) {  // the masks follow the header
      const std::size_t count = compression == kBiAlphaBitfields ? 4 : 3;
      file.Need(pos, 4 * count);
      L.masks = {file.U32(pos), file.U32(pos + 4), file.U32(pos + 8)};
      pos += 4 * count;
    } else {  // the masks are part of the header
      L.masks = {file.U32(54), file.U32(58), file.U32(62)};
    }
    if (bitCount == 16) {
      for (auto& m : L.masks) m &= 0xFFFFu;  // bits a 16-bit pixel does not have
    }
  } else if (bitCount == 16) {
    L.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (bitCount == 32) {
    L.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }
  if (bitCount == 16 || bitCount == 32) {
    for (auto m : L.masks) static_cast<void>(Channel(m));  // zero or gapped masks are refused here
  }

  pal.fill(clBlack);
  if (bitCount <= 8) {
    const std::uint64_t entry = core ? 3 : 4;
    const std::uint64_t depthMax = std::uint64_t{1} << bitCount;
    std::uint64_t count = clrUsed == 0 ? depthMax : std::min<std::uint64_t>(clrUsed, depthMax);
    // A pixel offset inside the table says how long the table really is (OS/2 files
    // often carry fewer than 2^n entries without saying so).
    if (offBits > pos) count = std::min<std::uint64_t>(count, (offBits - pos) / entry);
    file.Need(pos, count * entry);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t* e = file.At(pos + i * entry);
      pal[i] = RGBColor(e[2], e[1], e[0]);
    }
    pos += static_cast<std::size_t>(count * entry);
  }

  // An offset pointing back into the headers, or at the start of a colour table the
  // header says is there, cannot be meant: take the pixels to start right after what
  // was read. Gaps before the pixels are allowed.
  L.dataStart = offBits >= pos ? offBits : pos;
  if (L.dataStart > file.Size()) ReadError();
  return L;
}

}  // namespace

void DecodeBmp(std::span<const std::uint8_t> data, TBitmap& out, std::uint64_t maxPixels) {
  if (data.empty()) {
    TBitmap empty;
    out.Swap(empty);
    return;
  }
  const Bytes file(data);
  Palette pal;
  const Layout L = ReadLayout(file, pal, maxPixels);
  TBitmap img;
  try {
    if (L.compression == kBiRle8 || L.compression == kBiRle4) {
      DecodeRle(file, L, pal, img);
    } else {
      DecodeUncompressed(file, L, pal, img);
    }
  } catch (const std::bad_alloc&) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
  out.Swap(img);
}

void DecodeBmp(std::span<const std::uint8_t> file, TBitmap& out) {
  DecodeBmp(file, out, kMaxPixels);
}

void TBitmap::LoadFromFile(const std::string& path) {
  std::vector<std::uint8_t> data;
  try {
    data = ReadWholeFile(FullPathName(path), kMaxFileBytes);
  } catch (const std::bad_alloc&) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
  DecodeBmp(data, *this);
}

}  // namespace velmora
