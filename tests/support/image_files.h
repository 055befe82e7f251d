// Pictures the tests write and read back: golden images, actual and difference images.
#pragma once

#include <string>

#include "core/bitmap.h"

namespace velmora::testing {

// Chooses the format by the name's ending (".ppm" or ".bmp"); throws EVelmoraError
// on an unknown ending or a failed write.
void SaveImage(const TBitmap& image, const std::string& path);

// Reads back a binary PPM (P6, maxval 255), as written by EncodePpm.
TBitmap ReadPpm(const std::string& path);

}  // namespace velmora::testing
