#include "platform/win32/text.h"

#include "platform/win32/windows_api.h"

#include <limits>

namespace velmora::win32 {

namespace {

// The conversion calls take int lengths; anything longer than that is not text the
// clock ever shows, so it is cut rather than overflowing the length.
int ClampedLength(std::size_t n) {
  constexpr auto kMax = static_cast<std::size_t>(std::numeric_limits<int>::max());
  return static_cast<int>(n < kMax ? n : kMax);
}

}  // namespace

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int in = ClampedLength(text.size());
  // Trap: with flags 0 (no MB_ERR_INVALID_CHARS) bad bytes turn into U+FFFD instead
  // of making the call fail, which is what a caption wants.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), in, nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), in, out.data(), n);
  return out;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int in = ClampedLength(text.size());
  // Trap: for CP_UTF8 the last two arguments must be null, or the call fails.
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), in, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), in, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace velmora::win32
