// How the tools write their output: the whole file, or the system's reason on standard
// error as "<tool>: cannot write "<path>": <reason>"; a half-written file goes.
#pragma once

#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/image_io.h"

namespace velmora {

inline bool WriteToolOutput(std::string_view tool, const std::string& path,
                            const std::vector<std::uint8_t>& bytes) {
  const int error = WriteWholeFile(path, bytes);
  if (error == 0) return true;
  std::cerr << tool << ": cannot write \"" << path << "\": " << std::strerror(error) << "\n";
  return false;
}

}  // namespace velmora
