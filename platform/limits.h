// How large a picture the clock agrees to hold.
#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// 2^28 pixels (1 GiB of 32-bit pixels): a 16384 x 16384 picture still fits.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

inline std::string TooLargeMessage(std::int64_t width, std::int64_t height) {
  return "Bitmap image is too large (" + std::to_string(width) + " x " + std::to_string(height) +
         " pixels)";
}

}  // namespace velmora
