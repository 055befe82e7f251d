// What the picture loader asks of a file, and the texts of its failures. The system's
// own opener is beside the platform's backends (platform/file_read.h); the reader
// takes any source of a file's bytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velmora {

// What the bitmap reader asks of a file: its length and the bytes at an offset.
class TReadableFile {
 public:
  virtual ~TReadableFile() = default;

  // The length when the file was opened.
  virtual std::uint64_t Size() const = 0;

  // Fills `into` with the bytes from `offset` on; throws EVelmoraError "Stream read
  // error" when the file gives fewer.
  virtual void ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) = 0;
};

// "Cannot open file "<path>". <reason>", the reason stripped of the trailing blanks,
// control characters and full stops that system texts end with.
std::string CannotOpenFileMessage(const std::string& fullPath, std::string reason);

// The text for memory the system would not give: "System Error.  Code: 8." CR LF and
// the system's reason, 8 being Windows' out-of-memory code. Until the platform gives
// its own words (SetOutOfMemoryReason), the reason is Windows' English one, which the
// other systems show too, so the clock says the same everywhere.
std::string OutOfMemoryMessage();

// The system's own words for its out-of-memory code. Set once at start, before any
// other thread runs: a system asked for a text only once memory has run out may have
// none left to give.
void SetOutOfMemoryReason(std::string reason);

}  // namespace velmora
