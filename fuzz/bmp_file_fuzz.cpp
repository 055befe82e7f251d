// Feeds arbitrary bytes to the bitmap reader's file path: headers read first, then
// only the pieces they call for, run-length data through a moving window, rows seeked
// to. The bytes stand in for a file through the same interface the open file gives,
// copied into buffers of exactly the size asked for, so a read past a piece is caught
// by the sanitizers. The file path must agree with the in-memory path, and a kept
// corner (the face's way to load) must be the whole picture's corner.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/bmp_reader.h"
#include "core/error.h"
#include "core/file_read.h"
#include "fuzz/memory_file.h"

namespace {

// As in the in-memory target: every path of the reader is reached with small pictures.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 12;

using velmora_fuzz::MemoryFile;

// The result of one load: the picture, or the error text.
struct Outcome {
  velmora::TBitmap picture;
  std::string error;
  bool operator==(const Outcome&) const = default;
};

template <typename Load>
Outcome Run(Load load) {
  Outcome o;
  try {
    load(o.picture);
  } catch (const velmora::EVelmoraError& e) {
    o.error = e.Message();
    o.picture = velmora::TBitmap();
  }
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmora::BmpLimits;
  const std::span<const std::uint8_t> bytes(data, size);
  const BmpLimits whole{.maxPixels = kFuzzMaxPixels};
  // A kept corner the input's length picks, so each input tries one size.
  const BmpLimits corner{.maxPixels = kFuzzMaxPixels,
                         .keepWidth = 1 + static_cast<int>(size % 13),
                         .keepHeight = 1 + static_cast<int>(size / 13 % 11)};

  const Outcome memory = Run([&](velmora::TBitmap& p) { velmora::DecodeBmp(bytes, p, whole); });
  MemoryFile file(bytes);
  const Outcome fromFile = Run([&](velmora::TBitmap& p) { velmora::LoadBmp(file, p, whole); });
  if (!(fromFile == memory)) std::abort();

  const Outcome kept = Run([&](velmora::TBitmap& p) { velmora::LoadBmp(file, p, corner); });
  if (kept.error != memory.error) std::abort();
  if (memory.error.empty() && !memory.picture.Empty()) {
    velmora::TBitmap want(std::min(corner.keepWidth, memory.picture.Width()),
                          std::min(corner.keepHeight, memory.picture.Height()));
    want.Draw(0, 0, memory.picture);
    if (!(kept.picture == want)) std::abort();
  } else if (!kept.picture.Empty()) {
    std::abort();
  }
  // Decoded colours never set the top byte; a pixel left unwritten does (debug builds
  // mark them so).
  for (const velmora::TColor c : kept.picture.Pixels()) {
    if ((c >> 24) != 0) std::abort();
  }
  return 0;
}
