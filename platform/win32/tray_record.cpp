#include "platform/win32/tray_record.h"

#include <algorithm>

namespace velmora::win32 {

std::optional<TTrayNotice> TrayNoticeOf(std::uint32_t mouseCode) {
  switch (mouseCode) {
    case TrayLButtonDown:
      return TTrayNotice::Click;
    case TrayLButtonDblClk:
      return TTrayNotice::DoubleClick;
    default:
      return std::nullopt;
  }
}

std::string TrayTipText(const std::string& title) {
  std::size_t n = std::min(title.size(), TrayTipBytes - 1);
  // A byte 10xxxxxx continues a character: cutting just before it would split one.
  if (n < title.size()) {
    while (n > 0 && (static_cast<unsigned char>(title[n]) & 0xC0U) == 0x80U) --n;
  }
  return title.substr(0, n);
}

}  // namespace velmora::win32
