// What the picture dialog's preview reads of an icon file, on every platform: the
// directory, each image's own header, and the bytes of the one image it shows, all
// through the open file and within the preview's bounds.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "core/file_read.h"
#include "core/icon_directory.h"

namespace velmora {

struct TIconPreview {
  // The size to state: the shown image's, or the largest image's when none is within
  // the bounds; 0 x 0 when no image can be read.
  std::uint32_t Width = 0;
  std::uint32_t Height = 0;
  // The image to show (the largest within kPreviewMaxIconPixels and
  // kPreviewMaxIconBytes) and its bytes; empty when none is.
  std::optional<TIconImage> Image;
  std::vector<std::uint8_t> Bytes;
};

// Reads only the directory, the first bytes of each image and the chosen image. A
// file that is no icon gives an empty preview; throws EVelmoraError "Stream read
// error" when the file gives fewer bytes than its length promised.
TIconPreview ReadIconPreview(TReadableFile& file);

}  // namespace velmora
