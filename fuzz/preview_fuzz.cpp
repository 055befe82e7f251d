// Feeds arbitrary bytes to what the picture dialog's preview reads: the icon directory
// and the headers of its images, through a file of exactly the input's length, and the
// bitmap reader's reduced decode. Holds both to their contracts: an icon image chosen
// only within the preview's bounds, its bytes all inside the file; a reduced picture
// that is the whole picture sampled, or the same error as the whole picture's.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/bmp_reader.h"
#include "core/error.h"
#include "core/file_read.h"
#include "core/icon_directory.h"
#include "core/icon_preview.h"
#include "core/preview_fit.h"
#include "fuzz/memory_file.h"

namespace {

// As in the reader's targets: every path is reached with small pictures.
constexpr std::uint64_t kFuzzMaxPixels = std::uint64_t{1} << 12;

using velmora_fuzz::MemoryFile;

void CheckIcon(std::span<const std::uint8_t> bytes) {
  for (const velmora::TIconEntry& e : velmora::ParseIconDirectory(bytes, bytes.size())) {
    if (e.Size == 0 || e.Offset > bytes.size() || e.Size > bytes.size() - e.Offset) std::abort();
  }
  MemoryFile file(bytes);
  velmora::TIconPreview icon;
  try {
    icon = velmora::ReadIconPreview(file);
  } catch (const velmora::EVelmoraError&) {
    std::abort();  // every read was checked against the file's length first
  }
  if (!icon.Image) {
    if (!icon.Bytes.empty()) std::abort();
    return;
  }
  if (icon.Image->Pixels() == 0 || icon.Image->Pixels() > velmora::kPreviewMaxIconPixels ||
      icon.Bytes.size() > velmora::kPreviewMaxIconBytes || icon.Width != icon.Image->Width ||
      icon.Height != icon.Image->Height) {
    std::abort();
  }
  // The bytes read are the image's own: its header reads the same from them.
  if (velmora::IconImageHeader(
          std::span(icon.Bytes).first(std::min(icon.Bytes.size(), velmora::kIconImageHeadBytes))) !=
      icon.Image) {
    std::abort();
  }
}

void CheckReduced(std::span<const std::uint8_t> bytes) {
  // A box the input's length picks, so each input tries one size.
  const int boxW = 1 + static_cast<int>(bytes.size() % 17);
  const int boxH = 1 + static_cast<int>(bytes.size() / 17 % 13);
  velmora::TBitmap whole;
  std::string wholeError;
  try {
    velmora::DecodeBmp(bytes, whole, velmora::BmpLimits{.maxPixels = kFuzzMaxPixels});
  } catch (const velmora::EVelmoraError& e) {
    wholeError = e.Message();
  }
  MemoryFile file(bytes);
  velmora::TBitmap reduced;
  std::string reducedError;
  try {
    velmora::LoadBmp(
        file, reduced,
        velmora::BmpLimits{.maxPixels = kFuzzMaxPixels, .fitWidth = boxW, .fitHeight = boxH});
  } catch (const velmora::EVelmoraError& e) {
    reducedError = e.Message();
  }
  if (reducedError != wholeError) std::abort();
  if (!wholeError.empty() || whole.Empty()) {
    if (!reduced.Empty()) std::abort();
    return;
  }
  const velmora::TRect fit =
      velmora::FitPicture(whole.Width(), whole.Height(), velmora::TRect{0, 0, boxW, boxH});
  if (reduced.Width() != fit.Right - fit.Left || reduced.Height() != fit.Bottom - fit.Top)
    std::abort();
  for (int y = 0; y < reduced.Height(); ++y) {
    for (int x = 0; x < reduced.Width(); ++x) {
      const velmora::TColor want =
          whole.Pixel(velmora::SampledIndex(x, reduced.Width(), whole.Width()),
                      velmora::SampledIndex(y, reduced.Height(), whole.Height()));
      if (reduced.Pixel(x, y) != want) std::abort();
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  CheckIcon(bytes);
  CheckReduced(bytes);
  return 0;
}
