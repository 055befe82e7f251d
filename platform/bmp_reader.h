// Decoding of Windows bitmap files into a TBitmap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/bitmap.h"

namespace velmora {

// Decodes a whole bitmap file held in memory. Throws EVelmoraError with the
// user-facing text on any fault; `out` is replaced only on success.
void DecodeBmp(std::span<const std::uint8_t> file, TBitmap& out);

}  // namespace velmora
