#include "core/file_read.h"

#include <utility>

namespace velmora {

namespace {

// Windows' ERROR_NOT_ENOUGH_MEMORY.
constexpr unsigned long kErrorNotEnoughMemory = 8;

// System texts end in blanks, a line break and often a full stop.
std::string TrimEnd(std::string text, bool fullStops) {
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != 0x7F && (c != '.' || !fullStops)) break;
    text.pop_back();
  }
  return text;
}

std::string& OutOfMemoryReason() {
  static std::string reason = "Not enough memory resources are available to process this command.";
  return reason;
}

}  // namespace

std::string CannotOpenFileMessage(const std::string& fullPath, std::string reason) {
  return "Cannot open file \"" + fullPath + "\". " + TrimEnd(std::move(reason), true);
}

// Without the line break system texts end with: the box would show it as an empty last
// line.
std::string OutOfMemoryMessage() {
  return "System Error.  Code: " + std::to_string(kErrorNotEnoughMemory) + ".\r\n" +
         TrimEnd(OutOfMemoryReason(), false);
}

void SetOutOfMemoryReason(std::string reason) {
  if (!reason.empty()) OutOfMemoryReason() = std::move(reason);
}

}  // namespace velmora
