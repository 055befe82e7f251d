// Decoding of Windows bitmap files into a TBitmap.
//
// Takes the OS/2 1.x core header (12 bytes), OS/2 2.x headers (16 to 64 bytes) and the
// Windows headers of 40, 52, 56, 108 and 124 bytes; 1, 2, 4 and 8 bits with a colour
// table, 16 and 32 bits with default or BI_BITFIELDS / BI_ALPHABITFIELDS masks, 24 bits,
// BI_RLE8 and BI_RLE4. Alpha is not kept: a TBitmap holds opaque colours.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/bitmap.h"
#include "core/file_read.h"
#include "core/limits.h"

namespace velmora {

// Decodes a whole bitmap file held in memory. Throws EVelmoraError with the
// user-facing text on any fault; `out` is replaced only on success. An empty span
// empties `out`.
void DecodeBmp(std::span<const std::uint8_t> file, TBitmap& out, const BmpLimits& limits = {});

// The same for a file already open (the system's opener gives one, platform/file_read.h):
// the headers are read and checked first, then only the bytes they call for, so neither
// a huge file that is no bitmap nor a long tail after the pixels is read. A file of
// length zero empties `out`.
void LoadBmp(TReadableFile& file, TBitmap& out, const BmpLimits& limits = {});

}  // namespace velmora
