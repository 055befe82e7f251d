#include "platform/win32/tray_record.h"

#include <algorithm>

namespace velmora::win32 {
namespace {

std::uint32_t LowWord(std::uint64_t v) {
  return static_cast<std::uint32_t>(v & 0xFFFFU);
}

std::uint32_t HighWord(std::uint64_t v) {
  return static_cast<std::uint32_t>((v >> 16) & 0xFFFFU);
}

// A coordinate on a screen left of or above the primary monitor is negative.
int SignedWord(std::uint32_t word) {
  return static_cast<int>(static_cast<std::int16_t>(static_cast<std::uint16_t>(word)));
}

}  // namespace

TTrayCallback DecodeTrayCallback(bool version4, std::uint64_t wParam, std::int64_t lParam) {
  const auto l = static_cast<std::uint64_t>(lParam);
  if (!version4) return {static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(wParam), {}};
  return {LowWord(l), HighWord(l),
          TPoint{SignedWord(LowWord(wParam)), SignedWord(HighWord(wParam))}};
}

std::pair<std::uint64_t, std::int64_t> EncodeTrayCallback(bool version4,
                                                          const TTrayCallback& callback) {
  if (!version4) return {callback.IconId, static_cast<std::int64_t>(callback.Event)};
  const TPoint at = callback.Anchor.value_or(TPoint{0, 0});
  const std::uint64_t w = (static_cast<std::uint64_t>(static_cast<std::uint16_t>(at.Y)) << 16) |
                          static_cast<std::uint16_t>(at.X);
  const std::uint64_t l = ((callback.IconId & 0xFFFFU) << 16) | (callback.Event & 0xFFFFU);
  return {w, static_cast<std::int64_t>(l)};
}

std::optional<TTrayNotice> TTrayNoticeReader::Read(std::uint32_t event) {
  // A move may come between a release and the select that follows it.
  if (event == TrayMouseMove) return std::nullopt;
  const std::uint32_t before = last_;
  last_ = event;
  switch (event) {
    case TrayLButtonDown:
      return TTrayNotice::Click;
    case TrayLButtonDblClk:
      return TTrayNotice::DoubleClick;
    case TraySelect:
      // Enter on the icon, unless it is the select a left click's release brings.
      if (before == TrayLButtonUp) return std::nullopt;
      return TTrayNotice::KeyMenu;
    case TrayKeySelect:
      return TTrayNotice::KeyMenu;
    case TrayContextMenu:
      if (before == TrayRButtonUp) return std::nullopt;
      return TTrayNotice::KeyMenu;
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
