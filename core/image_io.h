// Writing surfaces out for looking at them: binary PPM and 24-bit Windows bitmaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/bitmap.h"

namespace velmora {

std::vector<std::uint8_t> EncodePpm(const TBitmap& image);
std::vector<std::uint8_t> EncodeBmp24(const TBitmap& image);

// Writes the bytes to `path`, replacing it; 0, or the errno of the step that failed. A
// half-written file is removed, so a failed write leaves no file that looks whole.
int WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace velmora
