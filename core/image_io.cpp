/*
 * Encodes a bitmap in memory as PPM or BMP and, as a separate step, writes finished bytes to disk.
 * Both encoders keep only red, green and blue. The writer knows nothing of formats, so it takes
 * either result.
 */
#include "core/image_io.h"

#include <cerrno>
#include <cstdio>

#include <iterator>
#include <sstream>

#include "core/byte_order.h"
#include "core/error.h"

namespace velmora {

std::vector<std::uint8_t> EncodePpm(const TBitmap& image) {
  const std::string header =
      "P6\n" + std::to_string(image.Width()) + " " + std::to_string(image.Height()) + "\n255\n";
  std::vector<std::uint8_t> out(header.begin(), header.end());
  out.reserve(out.size() + image.Pixels().size() * 3);
  for (TColor c : image.Pixels()) {
    out.push_back(GetRValue(c));
    out.push_back(GetGValue(c));
    out.push_back(GetBValue(c));
  }
  return out;
}

std::vector<std::uint8_t> EncodeBmp24(const TBitmap& image) {
  const auto w = static_cast<std::uint32_t>(image.Width());
  const auto h = static_cast<std::uint32_t>(image.Height());
  // BMP rows fill whole groups of four bytes: width 5 needs 15, and (15 + 3) & ~3 gives 16, so one
  // zero ends each row.
  const std::uint32_t stride = (w * 3 + 3) & ~3u;
  const std::uint32_t pixel_bytes = stride * h;
  std::vector<std::uint8_t> out;
  out.reserve(54 + pixel_bytes);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + pixel_bytes);
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, w);
  Put32(out, h);
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, pixel_bytes);
  Put32(out, 2835);
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  // A positive height means bottom-up rows, so the last goes first; testing before decrementing
  // lets the unsigned counter reach row 0 and stop.
  for (std::uint32_t row = h; row-- > 0;) {
    const TColor* p = image.Row(static_cast<int>(row));
    for (std::uint32_t x = 0; x < w; ++x) {
      out.push_back(GetBValue(p[x]));
      out.push_back(GetGValue(p[x]));
      out.push_back(GetRValue(p[x]));
    }
    for (std::uint32_t pad = w * 3; pad < stride; ++pad) out.push_back(0);
  }
  return out;
}

int WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  int error = f == nullptr ? errno : 0;
  if (f != nullptr) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) error = errno;
    // Closing flushes buffered bytes, so a full disk may show only here; an earlier write error is
    // kept.
    if (std::fclose(f) != 0 && error == 0) error = errno;
    if (error != 0) std::remove(path.c_str());
  }
  return error;
}

}  // namespace velmora
