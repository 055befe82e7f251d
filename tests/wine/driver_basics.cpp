#include "tests/wine/driver_basics.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win32/text.h"

namespace velmora_driver {

std::string Utf8(const std::wstring& w) {
  return velmora::win32::WideToUtf8(w);
}

std::wstring Wide(const std::string& s) {
  return velmora::win32::Utf8ToWide(s);
}

std::string Escaped(const std::wstring& w) {
  std::string out = "\"";
  for (wchar_t c : w) {
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char buf[16];
      std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
      out += buf;
    }
  }
  return out + "\"";
}

bool Check(const std::string& name, bool ok, const std::string& why) {
  if (ok) {
    ++g_passed;
    std::printf("PASS %s%s\n", g_prefix.c_str(), name.c_str());
  } else {
    ++g_failed;
    std::printf("FAIL %s%s: %s\n", g_prefix.c_str(), name.c_str(),
                why.empty() ? "condition not met" : why.c_str());
  }
  // Flushed at once, so results already reached survive if the driver is killed.
  std::fflush(stdout);
  return ok;
}

void Retried(const std::string& why) {
  std::printf("RETRIED %s%s\n", g_prefix.c_str(), why.c_str());
  std::fflush(stdout);
}

std::string Fmt(const char* fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  // Longer text is cut to 1023 characters, never overrun.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

std::string RectText(const RECT& r) {
  return Fmt("(%ld,%ld)-(%ld,%ld)", r.left, r.top, r.right, r.bottom);
}

bool WaitFor(const std::function<bool()>& cond, DWORD timeout_ms) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    if (cond()) return true;
    // One last look after the deadline catches a condition met during the final sleep.
    if (GetTickCount64() >= end) return cond();
    Sleep(20);
  }
}

std::wstring WinPath(const char* arg) {
  std::wstring p = Wide(arg);
  // "/tmp/a/" becomes "Z:\tmp\a". Trailing separators go only while more than 3 characters remain,
  // so "/" stays "Z:\".
  if (!p.empty() && p[0] == L'/') {
    std::replace(p.begin(), p.end(), L'/', L'\\');
    p = L"Z:" + p;
  }
  while (p.size() > 3 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  return p;
}

}  // namespace velmora_driver
