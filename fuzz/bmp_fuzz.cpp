// Feeds arbitrary bytes to the bitmap reader. Besides the sanitizers' checks it holds
// the reader to its contract: either a picture of the size the header gave with every
// pixel written, or an error that leaves the target picture untouched.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "core/bmp_reader.h"
#include "core/error.h"

namespace {

// Pictures legitimately as large as the real limit (an RLE file of a few bytes may
// claim 16384 x 16384) would only slow the search down. Every path of the reader is
// reached with small pictures; the limit's own refusal is reached from any header
// past this one.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 12;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using velmora::TBitmap;
  TBitmap sentinel(2, 3);
  sentinel.SetPixel(1, 2, 0x123456);
  TBitmap pic = sentinel;
  try {
    velmora::DecodeBmp(std::span(data, size), pic, velmora::BmpLimits{.maxPixels = kFuzzMaxPixels});
    const auto pixels =
        static_cast<std::uint64_t>(pic.Width()) * static_cast<std::uint64_t>(pic.Height());
    if (size == 0 ? !pic.Empty() : (pic.Empty() || pixels > kFuzzMaxPixels)) std::abort();
    if (pic.Pixels().size() != pixels) std::abort();
    // Decoded colours never set the top byte; a pixel left unwritten does (debug
    // builds mark them so).
    const velmora::TColor* p = pic.Pixels().data();
    for (std::uint64_t i = 0; i < pixels; ++i) {
      if ((p[i] >> 24) != 0) std::abort();
    }
  } catch (const velmora::EVelmoraError&) {
    if (!(pic == sentinel)) std::abort();
  }
  return 0;
}
