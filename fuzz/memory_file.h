// The fuzz input as a file for the reader's file path. Each read is copied into a
// buffer of exactly the size asked for, so a read past it is caught by the sanitizers.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/error.h"
#include "core/file_read.h"

namespace velmora_fuzz {

class MemoryFile final : public velmora::TReadableFile {
 public:
  explicit MemoryFile(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t Size() const override { return bytes_.size(); }
  void ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) override {
    if (offset > bytes_.size() || into.size() > bytes_.size() - offset) {
      throw velmora::EVelmoraError("Stream read error");
    }
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), into.size(), into.begin());
  }

 private:
  std::span<const std::uint8_t> bytes_;
};

}  // namespace velmora_fuzz
