#include "core/file_read.h"

#include <algorithm>
#include <cstddef>

#include "core/error.h"

#ifdef _WIN32
// Windows: the share mode (others may read, not write) and the system's own reason
// text need the Win32 file API; everything else in the core stays standard C++.
#include <windows.h>
#else
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#endif

#include <utility>

namespace velmora {

namespace {

#ifndef _WIN32
// Windows' ERROR_NOT_ENOUGH_MEMORY and its English text.
constexpr unsigned long kErrorNotEnoughMemory = 8;
constexpr const char* kNotEnoughMemoryReason =
    "Not enough memory resources are available to process this command.";
#endif

// System texts end in blanks, a line break and often a full stop.
std::string TrimEnd(std::string text, bool fullStops) {
  while (!text.empty()) {
    const auto c = static_cast<unsigned char>(text.back());
    if (c > ' ' && c != 0x7F && (c != '.' || !fullStops)) break;
    text.pop_back();
  }
  return text;
}

// "System Error.  Code: <n>." CR LF and the reason, without the line break system
// texts end with (the box would show it as an empty last line).
std::string SystemErrorMessage(unsigned long code, const std::string& reason) {
  return "System Error.  Code: " + std::to_string(code) + ".\r\n" + TrimEnd(reason, false);
}

}  // namespace

std::string CannotOpenFileMessage(const std::string& fullPath, std::string reason) {
  return "Cannot open file \"" + fullPath + "\". " + TrimEnd(std::move(reason), true);
}

#ifdef _WIN32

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

std::string OutOfMemoryMessage() {
  return SystemErrorMessage(ERROR_NOT_ENOUGH_MEMORY, SystemReason(ERROR_NOT_ENOUGH_MEMORY));
}

TReadFile::TReadFile(const std::string& fullPath) {
  HANDLE file = CreateFileW(Widen(fullPath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw EVelmoraError(CannotOpenFileMessage(fullPath, SystemReason(GetLastError())));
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

#else

std::string FullPathName(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(name, ec);
  return ec ? name : full.string();
}

std::string OutOfMemoryMessage() {
  return SystemErrorMessage(kErrorNotEnoughMemory, kNotEnoughMemoryReason);
}

// POSIX has no share modes (advisory locks would not stop a writer either), so here
// the file is simply opened read-only.
TReadFile::TReadFile(const std::string& fullPath) {
  // fopen happily opens a directory for reading; name the reason the system would.
  std::error_code ec;
  if (std::filesystem::is_directory(fullPath, ec)) {
    throw EVelmoraError(CannotOpenFileMessage(fullPath, std::strerror(EISDIR)));
  }
  errno = 0;
  std::FILE* file = std::fopen(fullPath.c_str(), "rb");
  if (file == nullptr) {
    const int code = errno;
    throw EVelmoraError(CannotOpenFileMessage(fullPath, std::strerror(code)));
  }
  handle_ = file;
  const off_t end = fseeko(file, 0, SEEK_END) == 0 ? ftello(file) : -1;
  if (end < 0) {
    std::fclose(file);
    throw EVelmoraError("Stream read error");
  }
  size_ = static_cast<std::uint64_t>(end);
}

TReadFile::~TReadFile() {
  std::fclose(static_cast<std::FILE*>(handle_));
}

void TReadFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  auto* file = static_cast<std::FILE*>(handle_);
  const bool ok = offset <= size_ && into.size() <= size_ - offset &&
                  fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0 &&
                  std::fread(into.data(), 1, into.size(), file) == into.size();
  if (!ok) throw EVelmoraError("Stream read error");
}

#endif

}  // namespace velmora
