#include "tests/wine/driver_basics.h"

#include <cstdarg>
#include <cstdio>

namespace velmora_driver {

std::string Utf8(const std::wstring& w) {
  if (w.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0,
                                    nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr,
                      nullptr);
  return s;
}

std::wstring Wide(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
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
    if (GetTickCount64() >= end) return cond();
    Sleep(20);
  }
}

std::wstring WinPath(const char* arg) {
  std::wstring p = Wide(arg);
  if (!p.empty() && p[0] == L'/') {
    std::replace(p.begin(), p.end(), L'/', L'\\');
    p = L"Z:" + p;
  }
  while (p.size() > 3 && (p.back() == L'\\' || p.back() == L'/')) p.pop_back();
  return p;
}

}  // namespace velmora_driver
