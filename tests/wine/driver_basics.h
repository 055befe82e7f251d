// The driver's basics: pass and fail counting, text conversion, waiting with a
// deadline, and Windows paths from the Unix paths given under Wine.
#pragma once

#include "tests/wine/driver_windows.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace velmora_driver {

constexpr DWORD kTimeoutMs = 20000;
constexpr UINT kTrayCallback = WM_USER + 1;  // 1025
constexpr WPARAM kTrayIconId = 100;
constexpr int kClientW = 123;
constexpr int kClientH = 117;

inline int g_passed = 0;
inline int g_failed = 0;
inline std::string g_prefix;  // names the scenario in every line, as the same checks recur

std::string Utf8(const std::wstring& w);

std::wstring Wide(const std::string& s);

// Shows a string with its non-ASCII characters as \uXXXX, so a wrong ideographic
// space is visible in a log whatever the terminal's encoding.
std::string Escaped(const std::wstring& w);

bool Check(const std::string& name, bool ok, const std::string& why = {});

// Says that the driver did a step again (chose an item, waited for a menu to come back).
// The harness counts a scenario with such a line as passed on retry, never as clean.
void Retried(const std::string& why);

std::string Fmt(const char* fmt, ...);

std::string RectText(const RECT& r);

// Polls `cond` every 20 ms until it holds or `timeout_ms` passes.
bool WaitFor(const std::function<bool()>& cond, DWORD timeout_ms = kTimeoutMs);

// A Unix path given under Wine is reached through drive Z:, which a new prefix maps to
// the Unix root.
std::wstring WinPath(const char* arg);

}  // namespace velmora_driver
