// UTF-8 <-> UTF-16 for the wide (W) API. The shell speaks UTF-8; windows, menus and
// boxes take UTF-16, so the Chinese captions show whatever the system code page is.
#pragma once

#include <string>
#include <string_view>

namespace velmora::win32 {

// Invalid sequences become U+FFFD rather than failing: a caption must always show.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

}  // namespace velmora::win32
