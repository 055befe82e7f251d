// How large a picture the clock agrees to hold.
#pragma once

#include <cstdint>

namespace velmora {

// 2^28 pixels (1 GiB of 32-bit pixels): a 16384 x 16384 picture still fits.
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;

// The most of a picture file the reader looks at: the largest picture at 32 bits a
// pixel plus room for headers, tables and a gap. A longer file is read only that far,
// so no file makes the loader hold more than a legitimate picture would need.
inline constexpr std::uint64_t kMaxFileBytes = kMaxPixels * 4 + (std::uint64_t{64} << 20);

}  // namespace velmora
