// The share mode (others may read, not write) and the system's own reason texts need
// the Win32 file API; the backend's way in to it first, as it undoes macros that would
// rewrite the core's names.
#include "platform/win32/windows_api.h"

#include "platform/file_read.h"

#include <algorithm>
#include <cstddef>
#include <cwctype>
#include <string_view>

#include "core/error.h"

namespace velmora {

namespace {

std::wstring Widen(const std::string& s) {
  if (s.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

std::string Narrow(const wchar_t* w, std::size_t len) {
  if (len == 0) return {};
  const int n =
      WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w, static_cast<int>(len), s.data(), n, nullptr, nullptr);
  return s;
}

std::string SystemReason(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD len = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string reason = len != 0 && text != nullptr ? Narrow(text, len) : std::string();
  if (text != nullptr) LocalFree(text);
  if (reason.empty()) reason = "System error " + std::to_string(code);
  return reason;
}

}  // namespace

std::string FullPathName(const std::string& name) {
  const std::wstring wide = Widen(name);
  const DWORD need = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (need == 0) return name;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(wide.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return name;
  return Narrow(full.data(), got);
}

void UseSystemOutOfMemoryReason() {
  SetOutOfMemoryReason(SystemReason(ERROR_NOT_ENOUGH_MEMORY));
}

namespace {

bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(),
                    [](wchar_t a, wchar_t b) { return towlower(a) == towlower(b); });
}

// Whether a full path names a device or a pipe rather than a file: the device
// namespace ("\\.\pipe\x", "\\.\COM1", and "CON" or "NUL", which the full path turns
// into "\\.\CON"), a "\\?\" name that is no drive or share path, or a share's pipes
// ("\\server\pipe\x").
bool NamesDeviceOrPipe(std::wstring path) {
  std::replace(path.begin(), path.end(), L'/', L'\\');
  if (StartsWithNoCase(path, L"\\\\.\\")) return true;
  if (StartsWithNoCase(path, L"\\\\?\\")) {
    const std::wstring_view rest = std::wstring_view(path).substr(4);
    const bool drive = rest.size() >= 3 && iswalpha(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
    if (drive) return false;
    if (!StartsWithNoCase(rest, L"UNC\\")) return true;
    path = L"\\" + std::wstring(rest.substr(3));  // "\\?\UNC\server\share" is "\\server\share"
  }
  if (!StartsWithNoCase(path, L"\\\\")) return false;
  const std::size_t share = path.find(L'\\', 2);
  return share != std::wstring::npos &&
         StartsWithNoCase(std::wstring_view(path).substr(share), L"\\pipe\\");
}

// Trap: CreateFileW refuses a name of MAX_PATH (260) characters or more unless it
// starts with "\\?\", and that prefix also turns off the system's tidying of the name
// ('/' for '\', "." and ".." parts). So a long name is tidied first, and only a full
// drive or share path is given the prefix; anything else goes as it came.
std::wstring LongPathName(const std::wstring& path) {
  if (path.size() < MAX_PATH || StartsWithNoCase(path, L"\\\\?\\")) return path;
  const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (need == 0) return path;
  std::wstring full(need, L'\0');
  const DWORD got = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return path;
  full.resize(got);
  const bool drive = full.size() >= 3 && iswalpha(full[0]) && full[1] == L':' && full[2] == L'\\';
  if (drive) return L"\\\\?\\" + full;
  if (StartsWithNoCase(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return path;
}

}  // namespace

void TReadFile::Open(const std::string& fullPath) {
  // The reason Windows gives for a folder here, so every "no file" reads alike.
  const auto notAFile = [&] {
    return EVelmoraError(CannotOpenFileMessage(fullPath, SystemReason(ERROR_ACCESS_DENIED)));
  };
  const std::wstring wide = Widen(fullPath);
  // Trap: CreateFile on a pipe's name connects to the pipe's server as its client, and
  // on a device's name opens the device. Such names are refused before anything opens.
  if (NamesDeviceOrPipe(wide)) throw notAFile();
  HANDLE file = CreateFileW(LongPathName(wide).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw EVelmoraError(CannotOpenFileMessage(fullPath, SystemReason(GetLastError())));
  }
  // Whatever else is no file on a disk (a console, a pipe reached through a link) is let
  // go unread.
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    throw notAFile();
  }
  handle_ = file;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart < 0) {
    CloseHandle(file);
    throw EVelmoraError("Stream read error");
  }
  size_ = static_cast<std::uint64_t>(size.QuadPart);
}

TReadFile::~TReadFile() {
  CloseHandle(static_cast<HANDLE>(handle_));
}

void TReadFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  HANDLE file = static_cast<HANDLE>(handle_);
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  bool ok = offset <= size_ && into.size() <= size_ - offset &&
            SetFilePointerEx(file, at, nullptr, FILE_BEGIN);
  std::size_t done = 0;
  while (ok && done < into.size()) {
    const std::size_t left = into.size() - done;
    const DWORD chunk = left > 0x40000000u ? 0x40000000u : static_cast<DWORD>(left);
    DWORD got = 0;
    if (!ReadFile(file, into.data() + done, chunk, &got, nullptr) || got == 0) ok = false;
    done += got;
  }
  if (!ok) throw EVelmoraError("Stream read error");
}

}  // namespace velmora
