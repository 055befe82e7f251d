/*
 * Encodes a bitmap in memory and writes it out whole, or reads a binary PPM back pixel by pixel.
 * Failures are thrown as EVelmoraError, which MatchesGolden catches around its read but not around
 * its saves.
 */
#include "tests/support/image_files.h"

#include <fstream>

#include "core/error.h"
#include "core/image_io.h"

namespace velmora::testing {

namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

void SaveImage(const TBitmap& image, const std::string& path) {
  std::vector<std::uint8_t> bytes;
  if (EndsWith(path, ".ppm")) {
    bytes = EncodePpm(image);
  } else if (EndsWith(path, ".bmp")) {
    bytes = EncodeBmp24(image);
  } else {
    throw EVelmoraError("Unknown image format for \"" + path + "\" (use .ppm or .bmp)");
  }
  if (WriteWholeFile(path, bytes) != 0) throw EVelmoraError("Cannot write file \"" + path + "\"");
}

TBitmap ReadPpm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EVelmoraError("Cannot open file \"" + path + "\"");
  std::string magic;
  int w = 0;
  int h = 0;
  int maxval = 0;
  in >> magic >> w >> h >> maxval;
  // Drops the single whitespace byte after maxval; skipping more could eat a first pixel byte of
  // value 10 or 32.
  in.get();
  // A field that fails to parse leaves the later ones at 0, so maxval is not 255 and the file is
  // refused.
  if (magic != "P6" || maxval != 255 || w < 0 || h < 0) {
    throw EVelmoraError("Not a binary PPM: \"" + path + "\"");
  }
  TBitmap image(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      unsigned char rgb[3];
      if (!in.read(reinterpret_cast<char*>(rgb), 3)) throw EVelmoraError("Stream read error");
      image.SetPixel(x, y, RGBColor(rgb[0], rgb[1], rgb[2]));
    }
  }
  return image;
}

}  // namespace velmora::testing
