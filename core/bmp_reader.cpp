#include "core/bmp_reader.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "core/error.h"
#include "core/file_read.h"
#include "core/limits.h"
#include "core/preview_fit.h"

namespace velmora {

namespace {

constexpr std::size_t kFileHeaderSize = 14;
// The most the headers can take: file header, a 124-byte info header, four masks and a
// colour table of 256 four-byte entries. Nothing past this is read before it is checked.
constexpr std::size_t kMaxHeadBytes = kFileHeaderSize + 124 + 16 + 256 * 4;
// Pixel rows are read from a file in pieces of about this size.
constexpr std::size_t kChunkBytes = std::size_t{1} << 20;
// A lookup table is built only for a picture with at least as many pixels as the
// table has entries: filling an entry costs about what decoding a pixel without the
// table does.
constexpr std::uint64_t kTablePayback = 1;
// Run-length data is read through a window of this size moving along the file.
constexpr std::size_t kRleWindowBytes = std::size_t{256} << 10;
// Run-length codes are walked once before the picture's memory is taken when the
// picture to keep is larger than this; a smaller one is painted on the first walk.
constexpr std::uint64_t kWalkFirstPixels = std::uint64_t{1} << 20;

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

// Where the reader's bytes come from: a file held in memory, or an open file read on
// demand.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // The bytes [at, at + count), which the caller has checked lie inside the file.
  // Valid until the next call.
  virtual const std::uint8_t* Get(std::uint64_t at, std::size_t count) = 0;
};

class MemorySource final : public Source {
 public:
  explicit MemorySource(std::span<const std::uint8_t> data) : d_(data) {}
  std::uint64_t Size() const override { return d_.size(); }
  const std::uint8_t* Get(std::uint64_t at, std::size_t) override {
    return d_.data() + static_cast<std::size_t>(at);
  }

 private:
  std::span<const std::uint8_t> d_;
};

// Keeps the bytes it read last. A request that starts inside them reads only the
// rest, which is how the run-length walk moves its window along the file.
class FileSource final : public Source {
 public:
  explicit FileSource(TReadableFile& file) : file_(file) {}
  std::uint64_t Size() const override { return file_.Size(); }
  const std::uint8_t* Get(std::uint64_t at, std::size_t count) override {
    if (at >= at_ && at - at_ <= have_ && count <= have_ - (at - at_)) {
      return buf_.get() + (at - at_);
    }
    const std::size_t skip = at >= at_ && at - at_ < have_ ? static_cast<std::size_t>(at - at_) : 0;
    const std::size_t keep = skip != 0 || at == at_ ? have_ - skip : 0;
    have_ = 0;
    if (capacity_ < count) {
      auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(count);
      std::copy_n(buf_.get() + skip, keep, bigger.get());
      buf_ = std::move(bigger);
      capacity_ = count;
    } else if (skip != 0) {
      std::memmove(buf_.get(), buf_.get() + skip, keep);  // the ranges may overlap
    }
    at_ = at;
    file_.ReadAt(at + keep, std::span(buf_.get() + keep, count - keep));
    have_ = count;
    return buf_.get();
  }

 private:
  TReadableFile& file_;
  std::unique_ptr<std::uint8_t[]> buf_;
  std::size_t capacity_ = 0;
  std::uint64_t at_ = 0;
  std::size_t have_ = 0;
};

// Little-endian fields of the headers; any read past their end is a stream read error.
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
struct Channel {
  explicit Channel(std::uint32_t m) : mask(m) {
    if (m == 0) NotValid();
    shift = std::countr_zero(m);
    max = m >> shift;
    if ((max & (max + 1)) != 0) NotValid();  // a gap in the mask
  }
  std::uint8_t Scale(std::uint32_t v) const {
    return static_cast<std::uint8_t>((std::uint64_t{v} * 255 + max / 2) / max);
  }
  std::uint8_t Get(std::uint32_t pixel) const { return Scale((pixel & mask) >> shift); }

  std::uint32_t mask;
  int shift = 0;
  std::uint32_t max = 0;
};

using Palette = std::array<TColor, 256>;  // entries the file does not give stay black

struct Layout {
  int width = 0;
  int height = 0;  // rows, always positive
  bool topDown = false;
  int bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::array<std::uint32_t, 3> masks{};  // red, green, blue, for 16 and 32 bits
  std::uint64_t dataStart = 0;
  // The block kept of the picture: its top-left keepWidth x keepHeight pixels.
  int keepWidth = 0;
  int keepHeight = 0;
  // A picture reduced to fit a box: its size, every pixel sampled from the file.
  bool sampled = false;
  int outWidth = 0;
  int outHeight = 0;
  std::uint64_t KeptPixels() const {
    return std::uint64_t{static_cast<std::uint32_t>(keepWidth)} *
           static_cast<std::uint32_t>(keepHeight);
  }
};

// Turns the kept part of one row of file pixels into colours. Everything that depends
// only on the headers (tables, masks, the loop to use) is settled once, before the
// first row.
class RowDecoder {
 public:
  // Tables pay off only when the picture has more pixels than they have entries; a
  // small picture (or a small file claiming odd masks) goes without.
  RowDecoder(const Layout& L, const Palette& pal) : width_(L.keepWidth), bitCount_(L.bitCount) {
    const std::uint64_t pixels = L.KeptPixels();
    if (bitCount_ <= 8) {
      pal_ = pal;
      if (bitCount_ < 8 &&
          pixels >= kTablePayback * 256 * (8u / static_cast<unsigned>(bitCount_))) {
        BuildByteTable();
      }
    } else if (bitCount_ == 16 || bitCount_ == 32) {
      PrepareMasks(L.masks, pixels);
    }
  }

  void Row(const std::uint8_t* src, TColor* dst) const { Row(src, dst, width_); }

  // The first `width` pixels of a row; for fewer than 8 bits `src` starts on a byte.
  void Row(const std::uint8_t* src, TColor* dst, int width) const {
    switch (bitCount_) {
      case 8:
        for (int x = 0; x < width; ++x) dst[x] = pal_[src[x]];
        break;
      case 24:
        for (int x = 0; x < width; ++x, src += 3) {
          dst[x] = static_cast<TColor>(src[2]) | (static_cast<TColor>(src[1]) << 8) |
                   (static_cast<TColor>(src[0]) << 16);
        }
        break;
      case 16:
        Masked<2>(src, dst, width);
        break;
      case 32:
        Masked<4>(src, dst, width);
        break;
      default:
        Packed(src, dst, width);
        break;
    }
  }

 private:
  // How the channels of a 16- or 32-bit pixel are taken apart.
  enum class MaskKind {
    kBgr888,    // 0xFF0000, 0xFF00, 0xFF: the usual order, bytes swapped
    kRgb888,    // 0xFF, 0xFF00, 0xFF0000: the colour as it is
    kEightBit,  // three 8-bit channels elsewhere: shifts only
    kTables,    // channels of up to 16 bits: a table of colours per channel
    kScaled,    // wider channels: scaled one by one
  };

  // 1, 2 and 4 bits: every byte value maps to its 8, 4 or 2 colours at once.
  void BuildByteTable() {
    const unsigned bits = static_cast<unsigned>(bitCount_);
    perByte_ = 8 / static_cast<int>(bits);
    const unsigned mask = (1u << bits) - 1u;
    byteTable_.resize(256 * static_cast<std::size_t>(perByte_));
    for (unsigned b = 0; b < 256; ++b) {
      for (int i = 0; i < perByte_; ++i) {
        const unsigned shift = 8u - bits * static_cast<unsigned>(i + 1);
        byteTable_[b * static_cast<unsigned>(perByte_) + static_cast<unsigned>(i)] =
            pal_[(b >> shift) & mask];
      }
    }
  }

  void Packed(const std::uint8_t* src, TColor* dst, int width) const {
    if (byteTable_.empty()) {
      const auto bits = static_cast<unsigned>(bitCount_);
      const unsigned perByte = 8u / bits;
      const unsigned mask = (1u << bits) - 1u;
      for (int x = 0; x < width; ++x) {
        const auto ux = static_cast<unsigned>(x);
        const unsigned shift = 8u - bits * (ux % perByte + 1u);
        dst[x] = pal_[(static_cast<unsigned>(src[ux / perByte]) >> shift) & mask];
      }
      return;
    }
    switch (perByte_) {
      case 8:
        FromByteTable<8>(src, dst, width);
        break;
      case 4:
        FromByteTable<4>(src, dst, width);
        break;
      default:
        FromByteTable<2>(src, dst, width);
        break;
    }
  }

  // The count per byte is a constant here, so each byte's pixels are copied in a few
  // wide moves instead of a call to memcpy.
  template <int kPerByte>
  void FromByteTable(const std::uint8_t* src, TColor* dst, int width) const {
    const int whole = width / kPerByte;
    const TColor* table = byteTable_.data();
    for (int i = 0; i < whole; ++i, dst += kPerByte) {
      const TColor* from = table + std::size_t{src[i]} * kPerByte;
      for (int k = 0; k < kPerByte; ++k) dst[k] = from[k];
    }
    const int rest = width - whole * kPerByte;
    if (rest == 0) return;  // no byte left: the row may be the file's last bytes
    const TColor* from = table + std::size_t{src[whole]} * kPerByte;
    for (int k = 0; k < rest; ++k) dst[k] = from[k];
  }

  void PrepareMasks(const std::array<std::uint32_t, 3>& masks, std::uint64_t pixels) {
    for (std::size_t c = 0; c < 3; ++c) ch_[c] = Channel(masks[c]);
    const bool eightBit = ch_[0].max == 0xFF && ch_[1].max == 0xFF && ch_[2].max == 0xFF;
    if (masks == std::array<std::uint32_t, 3>{0xFF0000, 0xFF00, 0xFF}) {
      kind_ = MaskKind::kBgr888;
    } else if (masks == std::array<std::uint32_t, 3>{0xFF, 0xFF00, 0xFF0000}) {
      kind_ = MaskKind::kRgb888;
    } else if (eightBit) {
      kind_ = MaskKind::kEightBit;
    } else if (std::uint64_t{ch_[0].max} + ch_[1].max + ch_[2].max + 3 <= pixels / kTablePayback &&
               ch_[0].max <= 0xFFFF && ch_[1].max <= 0xFFFF && ch_[2].max <= 0xFFFF) {
      kind_ = MaskKind::kTables;
      for (std::size_t c = 0; c < 3; ++c) {
        tables_[c].resize(std::size_t{ch_[c].max} + 1);
        for (std::uint32_t v = 0; v <= ch_[c].max; ++v) {
          tables_[c][v] = static_cast<TColor>(ch_[c].Scale(v)) << (8 * c);
        }
      }
    } else {
      kind_ = MaskKind::kScaled;
    }
  }

  template <int kBytes>
  static std::uint32_t Load(const std::uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
      // One unaligned load the compiler can widen into vector loads.
      if constexpr (kBytes == 4) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
      } else {
        std::uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
    } else {
      std::uint32_t v = 0;
      for (int i = 0; i < kBytes; ++i) v |= static_cast<std::uint32_t>(p[i]) << (8 * i);
      return v;
    }
  }

  template <int kBytes>
  void Masked(const std::uint8_t* src, TColor* dst, int width) const {
    const int w = width;
    switch (kind_) {
      case MaskKind::kBgr888:
        for (int x = 0; x < w; ++x) {
          const std::uint32_t v = Load<kBytes>(src + kBytes * x);
          dst[x] = ((v >> 16) & 0xFF) | (v & 0xFF00) | ((v & 0xFF) << 16);
        }
        break;
      case MaskKind::kRgb888:
        for (int x = 0; x < w; ++x) dst[x] = Load<kBytes>(src + kBytes * x) & 0xFFFFFF;
        break;
      case MaskKind::kEightBit: {
        const int r = ch_[0].shift, g = ch_[1].shift, b = ch_[2].shift;
        for (int x = 0; x < w; ++x) {
          const std::uint32_t v = Load<kBytes>(src + kBytes * x);
          dst[x] = ((v >> r) & 0xFF) | (((v >> g) & 0xFF) << 8) | (((v >> b) & 0xFF) << 16);
        }
        break;
      }
      case MaskKind::kTables: {
        const TColor* tr = tables_[0].data();
        const TColor* tg = tables_[1].data();
        const TColor* tb = tables_[2].data();
        const std::uint32_t mr = ch_[0].mask, mg = ch_[1].mask, mb = ch_[2].mask;
        const int sr = ch_[0].shift, sg = ch_[1].shift, sb = ch_[2].shift;
        for (int x = 0; x < w; ++x) {
          const std::uint32_t v = Load<kBytes>(src + kBytes * x);
          dst[x] = tr[(v & mr) >> sr] | tg[(v & mg) >> sg] | tb[(v & mb) >> sb];
        }
        break;
      }
      case MaskKind::kScaled:
        for (int x = 0; x < w; ++x) {
          const std::uint32_t v = Load<kBytes>(src + kBytes * x);
          dst[x] = RGBColor(ch_[0].Get(v), ch_[1].Get(v), ch_[2].Get(v));
        }
        break;
    }
  }

  int width_;
  int bitCount_;
  Palette pal_{};
  int perByte_ = 1;
  std::vector<TColor> byteTable_;
  std::array<Channel, 3> ch_{Channel(1), Channel(1), Channel(1)};
  MaskKind kind_ = MaskKind::kScaled;
  std::array<std::vector<TColor>, 3> tables_;
};

// Pixels of a sampled row are decoded in runs of this many (a multiple of 8, so a run
// of packed pixels starts on a byte), and only the runs that hold a sampled column.
constexpr int kSampleRunPixels = 4096;

// The columns (or rows) a reduced picture samples, in order.
std::vector<int> SampledIndices(int to, int from) {
  std::vector<int> at(static_cast<std::size_t>(to));
  for (int i = 0; i < to; ++i) at[static_cast<std::size_t>(i)] = SampledIndex(i, to, from);
  return at;
}

// Reads only the sampled rows, and of each only the runs of pixels that hold sampled
// columns: a picture far wider than the box costs a run per column at most.
void DecodeSampledRows(Source& source, const Layout& L, const Palette& pal, std::uint64_t stride,
                       TBitmap& img) {
  const RowDecoder decoder(L, pal);
  const std::vector<int> columns = SampledIndices(L.outWidth, L.width);
  std::vector<TColor> run(static_cast<std::size_t>(std::min(kSampleRunPixels, L.width)));
  const auto bits = static_cast<std::uint64_t>(L.bitCount);
  img.SetSizeForOverwrite(L.outWidth, L.outHeight);
  for (int y = 0; y < L.outHeight; ++y) {
    const int row = SampledIndex(y, L.outHeight, L.height);  // counted from the top
    const std::uint64_t rowAt =
        L.dataStart + stride * static_cast<std::uint64_t>(L.topDown ? row : L.height - 1 - row);
    TColor* dst = img.Row(y);
    int runStart = -1;
    int runLength = 0;
    for (int i = 0; i < L.outWidth; ++i) {
      const int x = columns[static_cast<std::size_t>(i)];
      if (runStart < 0 || x >= runStart + runLength) {
        runStart = x / kSampleRunPixels * kSampleRunPixels;
        runLength = std::min(kSampleRunPixels, L.width - runStart);
        const std::uint64_t from = static_cast<std::uint64_t>(runStart) * bits / 8;
        const auto bytes =
            static_cast<std::size_t>((static_cast<std::uint64_t>(runLength) * bits + 7) / 8);
        decoder.Row(source.Get(rowAt + from, bytes), run.data(), runLength);
      }
      dst[i] = run[static_cast<std::size_t>(x - runStart)];
    }
  }
}

// Only the rows of the kept block are read, and of each only the bytes of the kept
// columns: for a bottom-up file (the usual kind) those are the file's last rows.
void DecodeUncompressed(Source& source, const Layout& L, const Palette& pal, TBitmap& img) {
  const auto rowBits = [&](int pixels) {
    return std::uint64_t{static_cast<std::uint32_t>(pixels)} *
           static_cast<std::uint32_t>(L.bitCount);
  };
  const std::uint64_t stride = (rowBits(L.width) + 31) / 32 * 4;
  const std::uint64_t rowBytes = (rowBits(L.width) + 7) / 8;
  const std::uint64_t keptBytes = (rowBits(L.keepWidth) + 7) / 8;
  // The last row's padding may be missing; its pixels may not. Checked against the
  // file's length before any pixel memory is taken, and for the whole picture, kept or
  // not: a file cut short fails whatever part of it is shown.
  const std::uint64_t need = stride * static_cast<std::uint64_t>(L.height - 1) + rowBytes;
  if (need > source.Size() - L.dataStart) ReadError();
  if (L.sampled) {
    DecodeSampledRows(source, L, pal, stride, img);
    return;
  }

  const RowDecoder decoder(L, pal);
  img.SetSizeForOverwrite(L.keepWidth, L.keepHeight);
  // Rows cut on the right are read one by one, the bytes between their kept parts
  // skipped; whole rows are read in pieces of several.
  const int rowsPerChunk =
      keptBytes < rowBytes
          ? 1
          : static_cast<int>(std::clamp<std::uint64_t>(kChunkBytes / stride, 1,
                                                       static_cast<std::uint64_t>(L.keepHeight)));
  const int first = L.topDown ? 0 : L.height - L.keepHeight;  // file rows kept, in file order
  for (int r = 0; r < L.keepHeight; r += rowsPerChunk) {
    const int n = std::min(rowsPerChunk, L.keepHeight - r);
    const std::uint64_t at = L.dataStart + stride * static_cast<std::uint64_t>(first + r);
    const auto bytes =
        static_cast<std::size_t>(stride * static_cast<std::uint64_t>(n - 1) + keptBytes);
    const std::uint8_t* src = source.Get(at, bytes);
    for (int i = 0; i < n; ++i, src += stride) {
      const int row = first + r + i;
      decoder.Row(src, img.Row(L.topDown ? row : L.height - 1 - row));
    }
  }
}

// The number of zero bytes `d` starts with, of its first `n`.
std::size_t LeadingZeros(const std::uint8_t* d, std::size_t n) {
  std::size_t i = 0;
  for (std::uint64_t word = 0; i + sizeof word <= n; i += sizeof word) {
    std::memcpy(&word, d + i, sizeof word);
    if (word != 0) break;
  }
  while (i < n && d[i] == 0) ++i;
  return i;
}

// Run-length data seen through a window that moves along it as the codes are walked,
// so a file is read only up to where its picture ends, and only a window's worth of
// it is ever held.
class RleData {
 public:
  RleData(Source& source, std::uint64_t start, std::uint64_t available)
      : source_(source), start_(start), available_(available) {}

  // Whether the `count` bytes from `at` are there, moving the window when they are not
  // in it.
  bool Have(std::uint64_t at, std::size_t count) {
    if (at >= from_ && at - from_ <= size_ && count <= size_ - (at - from_)) return true;
    if (at > available_ || count > available_ - at) return false;
    size_ = static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max(count, kRleWindowBytes), available_ - at));
    from_ = at;
    data_ = source_.Get(start_ + at, size_);
    return true;
  }
  const std::uint8_t* At(std::uint64_t at) const {
    return data_ + static_cast<std::size_t>(at - from_);
  }

  // How many whole pairs of zero bytes (line ends) follow from `at`, up to `most`.
  // Zeros cost a sparse file no disk, so a file can claim millions of empty rows for
  // nothing; counting them a window at a time keeps the walk at the speed of reading.
  std::uint64_t ZeroPairs(std::uint64_t at, std::uint64_t most) {
    std::uint64_t pairs = 0;
    while (pairs < most && Have(at, 2)) {
      const std::size_t in = size_ - static_cast<std::size_t>(at - from_);
      const std::size_t span =
          static_cast<std::size_t>(std::min<std::uint64_t>(in / 2, most - pairs) * 2);
      const std::uint8_t* d = At(at);
      const std::size_t zeros = LeadingZeros(d, span);
      pairs += zeros / 2;
      at += zeros;
      if (zeros < span) break;
    }
    return pairs;
  }

 private:
  Source& source_;
  std::uint64_t start_;
  std::uint64_t available_;
  const std::uint8_t* data_ = nullptr;
  std::uint64_t from_ = 0;
  std::size_t size_ = 0;
};

// Reads BI_RLE8 / BI_RLE4 codes, rows bottom-up, and tells `sink` what each one
// draws. Runs past the right edge are cut, and codes that move past the last row end
// the picture. Data that runs out before the picture is finished is a truncated file.
// Returns how many bytes the codes took.
template <typename Sink>
std::uint64_t ParseRle(RleData& data, const Layout& L, Sink& sink) {
  const bool four = L.compression == kBiRle4;
  std::uint64_t p = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;  // counted from the bottom row
  while (y < L.height) {
    if (!data.Have(p, 2)) ReadError();
    const unsigned count = *data.At(p);
    const unsigned code = *data.At(p + 1);
    p += 2;
    if (count > 0) {
      sink.Run(x, y, count, code);
      x += count;
    } else if (code == 0) {  // end of line, and any that follow at once
      const std::uint64_t more = data.ZeroPairs(p, static_cast<std::uint64_t>(L.height - y - 1));
      p += more * 2;
      x = 0;
      y += 1 + static_cast<std::int64_t>(more);
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta
      if (!data.Have(p, 2)) ReadError();
      x += *data.At(p);
      y += *data.At(p + 1);
      p += 2;
    } else {  // absolute run of `code` pixels, padded to a 16-bit boundary
      const std::size_t bytes = four ? (code + 1) / 2 : code;
      if (!data.Have(p, bytes)) ReadError();
      sink.Absolute(x, y, code, data.At(p));
      x += code;
      p += bytes;
      if ((bytes & 1) != 0 && data.Have(p, 1)) ++p;  // the last pad may be missing
    }
  }
  return p;
}

struct RleWalk {
  void Run(std::int64_t, std::int64_t, unsigned, unsigned) {}
  void Absolute(std::int64_t, std::int64_t, unsigned, const std::uint8_t*) {}
};

// Writes each kept pixel once. The codes only ever move forward through the picture,
// so the pixels they skip (deltas, line ends, an early end of bitmap) are filled with
// colour-table entry 0 on the way, and nothing is filled twice. Rows are counted from
// the bottom, so the kept block (the picture's top rows) is the codes' last rows:
// everything before it is walked and not written.
class RlePainter {
 public:
  RlePainter(const Layout& L, const Palette& pal, TBitmap& img)
      : img_(img),
        pal_(pal),
        w_(L.width),
        h_(L.height),
        keepW_(L.keepWidth),
        firstKept_(L.height - L.keepHeight),
        four_(L.compression == kBiRle4) {}

  void Run(std::int64_t x, std::int64_t y, unsigned count, unsigned code) {
    SkipTo(x, y);
    const std::int64_t end = std::min<std::int64_t>(x + count, w_);
    if (x >= end) return;
    if (y >= firstKept_ && x < keepW_) {
      TColor* row = RowOf(y);
      const std::int64_t stop = std::min(end, keepW_);
      if (four_) {
        const TColor c[2] = {pal_[code >> 4], pal_[code & 0x0F]};
        for (std::int64_t i = x; i < stop; ++i) row[i] = c[(i - x) & 1];
      } else {
        std::fill(row + x, row + stop, pal_[code]);
      }
    }
    fillX_ = end;
  }

  void Absolute(std::int64_t x, std::int64_t y, unsigned count, const std::uint8_t* d) {
    SkipTo(x, y);
    const std::int64_t end = std::min<std::int64_t>(x + count, w_);
    if (x >= end) return;
    if (y >= firstKept_ && x < keepW_) {
      TColor* row = RowOf(y);
      for (std::int64_t i = 0; i < std::min(end, keepW_) - x; ++i) {
        const auto u = static_cast<unsigned>(i);
        row[x + i] =
            pal_[four_ ? (static_cast<unsigned>(d[u / 2]) >> ((u & 1) ? 0 : 4)) & 0x0Fu : d[u]];
      }
    }
    fillX_ = end;
  }

  void Finish() { SkipTo(0, h_); }

 private:
  TColor* RowOf(std::int64_t y) { return img_.Row(static_cast<int>(h_ - 1 - y)); }

  // Fills every kept pixel from the first unwritten one up to (x, y), not included.
  void SkipTo(std::int64_t x, std::int64_t y) {
    if (fillY_ < y && fillY_ < firstKept_) {  // rows below the kept block: nothing to fill
      fillY_ = std::min(y, firstKept_);
      fillX_ = 0;
    }
    for (; fillY_ < y && fillY_ < h_; ++fillY_, fillX_ = 0) Fill(fillY_, fillX_, w_);
    if (fillY_ == y && fillY_ < h_ && fillX_ < x) {
      const std::int64_t end = std::min<std::int64_t>(x, w_);
      Fill(fillY_, fillX_, end);
      fillX_ = end;
    }
  }

  void Fill(std::int64_t y, std::int64_t from, std::int64_t to) {
    to = std::min(to, keepW_);
    if (y < firstKept_ || from >= to) return;
    TColor* row = RowOf(y);
    std::fill(row + from, row + to, pal_[0]);
  }

  TBitmap& img_;
  const Palette& pal_;
  std::int64_t w_;
  std::int64_t h_;
  std::int64_t keepW_;
  std::int64_t firstKept_;  // the lowest row, counted from the bottom, that is kept
  bool four_;
  std::int64_t fillX_ = 0;
  std::int64_t fillY_ = 0;
};

// RlePainter's way for a reduced picture: each code writes the sampled pixels it
// covers, and the pixels the codes skip are filled with entry 0 on the way, as there.
class RleSampler {
 public:
  RleSampler(const Layout& L, const Palette& pal, TBitmap& img)
      : img_(img),
        pal_(pal),
        w_(L.width),
        h_(L.height),
        four_(L.compression == kBiRle4),
        columns_(SampledIndices(L.outWidth, L.width)),
        rows_(SampledIndices(L.outHeight, L.height)) {}

  void Run(std::int64_t x, std::int64_t y, unsigned count, unsigned code) {
    SkipTo(x, y);
    const std::int64_t end = std::min<std::int64_t>(x + count, w_);
    if (x >= end) return;
    if (TColor* row = RowOf(y)) {
      for (std::size_t i = FirstColumn(x); i < FirstColumn(end); ++i) {
        const std::int64_t at = columns_[i] - x;
        row[i] = four_ ? pal_[(at & 1) != 0 ? code & 0x0F : code >> 4] : pal_[code];
      }
    }
    fillX_ = end;
  }

  void Absolute(std::int64_t x, std::int64_t y, unsigned count, const std::uint8_t* d) {
    SkipTo(x, y);
    const std::int64_t end = std::min<std::int64_t>(x + count, w_);
    if (x >= end) return;
    if (TColor* row = RowOf(y)) {
      for (std::size_t i = FirstColumn(x); i < FirstColumn(end); ++i) {
        const auto u = static_cast<unsigned>(columns_[i] - x);
        row[i] =
            pal_[four_ ? (static_cast<unsigned>(d[u / 2]) >> ((u & 1) ? 0 : 4)) & 0x0Fu : d[u]];
      }
    }
    fillX_ = end;
  }

  void Finish() { SkipTo(0, h_); }

 private:
  // The reduced picture's row that samples file row `y` (counted from the bottom), or
  // none.
  TColor* RowOf(std::int64_t y) {
    const auto top = static_cast<int>(h_ - 1 - y);
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), top);
    if (it == rows_.end() || *it != top) return nullptr;
    return img_.Row(static_cast<int>(it - rows_.begin()));
  }
  // The first sampled column at or right of file column `x`.
  std::size_t FirstColumn(std::int64_t x) const {
    return static_cast<std::size_t>(std::lower_bound(columns_.begin(), columns_.end(), x,
                                                     [](int c, std::int64_t v) { return c < v; }) -
                                    columns_.begin());
  }

  void SkipTo(std::int64_t x, std::int64_t y) {
    for (; fillY_ < y && fillY_ < h_; ++fillY_, fillX_ = 0) Fill(fillY_, fillX_, w_);
    if (fillY_ == y && fillY_ < h_ && fillX_ < x) {
      const std::int64_t end = std::min<std::int64_t>(x, w_);
      Fill(fillY_, fillX_, end);
      fillX_ = end;
    }
  }

  void Fill(std::int64_t y, std::int64_t from, std::int64_t to) {
    TColor* row = RowOf(y);
    if (row == nullptr) return;
    for (std::size_t i = FirstColumn(from); i < FirstColumn(to); ++i) row[i] = pal_[0];
  }

  TBitmap& img_;
  const Palette& pal_;
  std::int64_t w_;
  std::int64_t h_;
  bool four_;
  std::vector<int> columns_;
  std::vector<int> rows_;  // counted from the top
  std::int64_t fillX_ = 0;
  std::int64_t fillY_ = 0;
};

// A large picture to keep has its codes walked once before its memory is taken: a
// file cut short then fails at once however large a picture it claims. A complete file
// may still describe a huge picture in a few bytes; that one loads.
void DecodeRle(Source& source, const Layout& L, const Palette& pal, TBitmap& img) {
  const std::uint64_t end = std::min(source.Size(), kMaxFileBytes);
  std::uint64_t length = end > L.dataStart ? end - L.dataStart : 0;
  if (L.sampled) {
    img.SetSizeForOverwrite(L.outWidth, L.outHeight);
    RleData data(source, L.dataStart, length);
    RleSampler sampler(L, pal, img);
    ParseRle(data, L, sampler);
    sampler.Finish();
    return;
  }
  if (L.KeptPixels() > kWalkFirstPixels) {
    RleData data(source, L.dataStart, length);
    RleWalk walk;
    length = ParseRle(data, L, walk);
  }
  img.SetSizeForOverwrite(L.keepWidth, L.keepHeight);
  RleData walked(source, L.dataStart, length);
  RlePainter painter(L, pal, img);
  ParseRle(walked, L, painter);
  painter.Finish();
}

// The info header's fields, as the three header families spell them.
struct InfoHeader {
  std::uint32_t offBits = 0;
  std::uint32_t size = 0;
  bool core = false;     // OS/2 1.x: 16-bit sizes, 3-byte colour entries
  bool windows = false;  // the Windows family: the only one with bit-field masks
  std::int64_t width = 0;
  std::int64_t height = 0;  // negative for rows top-down
  unsigned planes = 0;
  unsigned bitCount = 0;
  std::uint32_t compression = kBiRgb;
  std::uint32_t clrUsed = 0;
};

InfoHeader ReadInfoHeader(const Bytes& file) {
  if (file.Size() < kFileHeaderSize) ReadError();
  if (file.At(0)[0] != 'B' || file.At(0)[1] != 'M') NotValid();
  InfoHeader h;
  // The file header's size field is ignored: writers get it wrong too often.
  h.offBits = file.U32(10);
  h.size = file.U32(14);
  const std::uint32_t hs = h.size;
  h.core = hs == 12;
  h.windows = hs == 40 || hs == 52 || hs == 56 || hs == 108 || hs == 124;
  const bool os2 = !h.core && !h.windows && hs >= 16 && hs <= 64;
  if (!h.core && !h.windows && !os2) NotValid();
  file.Need(kFileHeaderSize, hs);
  if (h.core) {
    h.width = file.U16(18);
    h.height = file.U16(20);
    h.planes = file.U16(22);
    h.bitCount = file.U16(24);
  } else {
    h.width = file.I32(18);
    h.height = file.I32(22);
    h.planes = file.U16(26);
    h.bitCount = file.U16(28);
    if (hs >= 20) h.compression = file.U32(30);
    if (hs >= 36) h.clrUsed = file.U32(46);
  }
  return h;
}

// Refuses what the reader does not decode, and pictures beyond the call's limit, before
// anything is allocated; fills in the layout's sizes and the block to keep.
void CheckPicture(const InfoHeader& h, const BmpLimits& limits, Layout& L) {
  if (h.planes != 1) NotValid();
  if (h.width <= 0 || h.height == 0 || h.height == INT32_MIN) NotValid();
  L.topDown = h.height < 0;
  L.compression = h.compression;
  const std::int64_t rows = h.height < 0 ? -h.height : h.height;
  const unsigned bitCount = h.bitCount;

  switch (h.compression) {
    case kBiRgb:
      if (bitCount != 1 && bitCount != 2 && bitCount != 4 && bitCount != 8 && bitCount != 16 &&
          bitCount != 24 && bitCount != 32) {
        NotValid();
      }
      break;
    case kBiRle8:
    case kBiRle4:
      if (bitCount != (h.compression == kBiRle8 ? 8u : 4u) || L.topDown) NotValid();
      break;
    case kBiBitfields:
    case kBiAlphaBitfields:
      if (!h.windows || (bitCount != 16 && bitCount != 32)) NotValid();
      break;
    default:  // JPEG, PNG, CMYK variants, OS/2 Huffman and RLE24
      NotValid();
  }

  if (static_cast<std::uint64_t>(h.width) * static_cast<std::uint64_t>(rows) > limits.maxPixels) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
  L.width = static_cast<int>(h.width);
  L.height = static_cast<int>(rows);
  L.bitCount = static_cast<int>(bitCount);
  // At least one pixel: a valid file never loads as an empty picture.
  L.keepWidth = std::clamp(limits.keepWidth, 1, L.width);
  L.keepHeight = std::clamp(limits.keepHeight, 1, L.height);
  if (limits.fitWidth > 0 && limits.fitHeight > 0) {
    L.sampled = true;
    L.keepWidth = L.width;
    L.keepHeight = L.height;
    const TRect fit = FitPicture(L.width, L.height, TRect{0, 0, limits.fitWidth, limits.fitHeight});
    L.outWidth = fit.Right - fit.Left;
    L.outHeight = fit.Bottom - fit.Top;
  }
}

// The colour masks of 16- and 32-bit pictures: given after the header, inside it, or
// the defaults. Returns where the colour table would start.
std::size_t ReadMasks(const Bytes& file, const InfoHeader& h, Layout& L) {
  std::size_t pos = kFileHeaderSize + h.size;
  if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
    if (h.size == 40) {  // the masks follow the header
      const std::size_t count = h.compression == kBiAlphaBitfields ? 4 : 3;
      file.Need(pos, 4 * count);
      L.masks = {file.U32(pos), file.U32(pos + 4), file.U32(pos + 8)};
      pos += 4 * count;
    } else {  // the masks are part of the header
      L.masks = {file.U32(54), file.U32(58), file.U32(62)};
    }
    if (h.bitCount == 16) {
      for (auto& m : L.masks) m &= 0xFFFFu;  // bits a 16-bit pixel does not have
    }
  } else if (h.bitCount == 16) {
    L.masks = {0x7C00, 0x03E0, 0x001F};
  } else if (h.bitCount == 32) {
    L.masks = {0xFF0000, 0x00FF00, 0x0000FF};
  }
  if (h.bitCount == 16 || h.bitCount == 32) {
    for (auto m : L.masks) static_cast<void>(Channel(m));  // zero or gapped masks are refused here
  }
  return pos;
}

// The colour table of pictures of 8 bits or fewer; unlisted entries stay black. Returns
// where the table ends.
std::size_t ReadPalette(const Bytes& file, const InfoHeader& h, std::size_t pos, Palette& pal) {
  pal.fill(clBlack);
  if (h.bitCount > 8) return pos;
  const std::uint64_t entry = h.core ? 3 : 4;
  const std::uint64_t depthMax = std::uint64_t{1} << h.bitCount;
  std::uint64_t count = h.clrUsed == 0 ? depthMax : std::min<std::uint64_t>(h.clrUsed, depthMax);
  // A pixel offset inside the table says how long the table really is (OS/2 files
  // often carry fewer than 2^n entries without saying so).
  if (h.offBits > pos) count = std::min<std::uint64_t>(count, (h.offBits - pos) / entry);
  file.Need(pos, count * entry);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* e = file.At(pos + i * entry);
    pal[i] = RGBColor(e[2], e[1], e[0]);
  }
  return pos + static_cast<std::size_t>(count * entry);
}

// Reads and checks the headers, masks and colour table, which `file` holds in full
// when the file has them; `fileSize` is the length of the whole file.
Layout ReadLayout(const Bytes& file, std::uint64_t fileSize, Palette& pal,
                  const BmpLimits& limits) {
  const InfoHeader h = ReadInfoHeader(file);
  Layout L;
  CheckPicture(h, limits, L);
  const std::size_t pos = ReadPalette(file, h, ReadMasks(file, h, L), pal);
  // An offset pointing back into the headers, or at the start of a colour table the
  // header says is there, cannot be meant: take the pixels to start right after what
  // was read. Gaps before the pixels are allowed.
  L.dataStart = h.offBits >= pos ? h.offBits : pos;
  if (L.dataStart > fileSize) ReadError();
  return L;
}

void Decode(Source& source, TBitmap& out, const BmpLimits& limits) {
  if (source.Size() == 0) {
    TBitmap empty;
    out.Swap(empty);
    return;
  }
  const auto headBytes =
      static_cast<std::size_t>(std::min<std::uint64_t>(source.Size(), kMaxHeadBytes));
  Palette pal;
  const Layout L =
      ReadLayout(Bytes(std::span(source.Get(0, headBytes), headBytes)), source.Size(), pal, limits);
  TBitmap img;
  try {
    if (L.compression == kBiRle8 || L.compression == kBiRle4) {
      DecodeRle(source, L, pal, img);
    } else {
      DecodeUncompressed(source, L, pal, img);
    }
  } catch (const std::bad_alloc&) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
  out.Swap(img);
}

}  // namespace

void DecodeBmp(std::span<const std::uint8_t> file, TBitmap& out, const BmpLimits& limits) {
  MemorySource source(file);
  Decode(source, out, limits);
}

void LoadBmp(TReadableFile& file, TBitmap& out, const BmpLimits& limits) {
  try {
    FileSource source(file);
    Decode(source, out, limits);
  } catch (const std::bad_alloc&) {
    throw EVelmoraError(OutOfMemoryMessage());
  }
}

}  // namespace velmora
