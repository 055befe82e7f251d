#include "platform/bmp_reader.h"

#include "platform/error.h"

namespace velmora {

// Placeholder until the full reader lands: refuses everything.
void DecodeBmp(std::span<const std::uint8_t> file, TBitmap& out) {
  if (file.empty()) {
    TBitmap empty;
    out.Swap(empty);
    return;
  }
  throw EVelmoraError("Bitmap image is not valid");
}

void TBitmap::LoadFromFile(const std::string& path) {
  (void)path;
  throw EVelmoraError("Bitmap image is not valid");
}

}  // namespace velmora
