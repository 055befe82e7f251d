#include "core/file_read.h"

#include <algorithm>
#include <cstddef>

#include "core/error.h"

#ifdef _WIN32
// Windows: the share mode (others may read, not write) and the system's own reason
// text need the Win32 file API; everything else in the core stays standard C++.
#include <windows.h>

#include <cwctype>
#include <string_view>
#else
// Elsewhere the POSIX calls: open() is the one way to say "do not wait" (O_NONBLOCK),
// and fstat() tells what kind of file was opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string_view>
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

TReadFile::TReadFile(const std::string& fullPath) {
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

#else

std::string FullPathName(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(name, ec);
  return ec ? name : full.string();
}

std::string OutOfMemoryMessage() {
  return SystemErrorMessage(kErrorNotEnoughMemory, kNotEnoughMemoryReason);
}

namespace {

// The system's reason for a name that is no regular file: what the system itself says
// when such a file is used the way the reader would use it.
int NotRegularFileError(mode_t mode) {
  if (S_ISDIR(mode)) return EISDIR;   // read() of a folder
  if (S_ISFIFO(mode)) return ESPIPE;  // a pipe cannot be read at an offset
  if (S_ISSOCK(mode)) return ENXIO;   // open() of a socket
  return ENODEV;                      // a device, which has no length to read up to
}

[[noreturn]] void CannotOpen(const std::string& fullPath, int code) {
  throw EVelmoraError(CannotOpenFileMessage(fullPath, std::strerror(code)));
}

// The longest name one call takes: PATH_MAX counts the terminating NUL.
constexpr std::size_t kLongestName = PATH_MAX - 1;

// A folder opened only to name things relative to it; closed on every way out.
class TFolder {
 public:
  TFolder() = default;
  ~TFolder() {
    if (fd_ >= 0) close(fd_);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;

  int Fd() const { return fd_; }

  // Goes down into `path` (relative to this folder, or absolute), false with errno set
  // when that is no folder one may search. O_PATH opens nothing but the name: no
  // device's driver is asked, no FIFO waited on.
  bool Enter(const std::string& path) {
    int fd = -1;
    do {
      fd = openat(fd_, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
    return true;
  }

 private:
  int fd_ = AT_FDCWD;
};

// Opens the folder `path`, a piece of at most kLongestName bytes at a time, each piece
// relative to the folder the one before reached. False with errno set.
bool EnterInPieces(TFolder& folder, std::string_view path) {
  std::size_t pos = 0;
  while (pos < path.size()) {
    std::size_t end = path.size();
    if (end - pos > kLongestName) {
      end = path.rfind('/', pos + kLongestName);
      if (end == std::string_view::npos || end <= pos) {
        errno = ENAMETOOLONG;  // one part longer than any name can be
        return false;
      }
    }
    if (!folder.Enter(std::string(path.substr(pos, end - pos)))) return false;
    pos = path.find_first_not_of('/', end);
    if (pos == std::string_view::npos) break;
  }
  return true;
}

}  // namespace

// POSIX has no share modes (advisory locks would not stop a writer either), so here
// the file is simply opened read-only.
TReadFile::TReadFile(const std::string& fullPath) {
  // Trap: every call refuses a name of PATH_MAX bytes or more as a whole ("File name too
  // long"), however short its parts, though such folders are easily made one level at a
  // time. Such a name is split: its folder is entered piece by piece, and the last part
  // is looked at and opened relative to that folder, as a short name would be.
  TFolder folder;
  std::string name = fullPath;
  if (fullPath.size() > kLongestName) {
    const std::size_t last = fullPath.find_last_not_of('/');
    const std::size_t cut = last == std::string::npos ? last : fullPath.rfind('/', last);
    if (cut != std::string::npos) {
      if (!EnterInPieces(folder, std::string_view(fullPath).substr(0, cut == 0 ? 1 : cut))) {
        CannotOpen(fullPath, errno);
      }
      name = fullPath.substr(cut + 1);  // trailing slashes kept: they ask for a folder
    }
  }
  // Looked at before it is opened: opening a device may already do something of its own
  // (a tape rewinds, a modem line is raised).
  struct stat st {};
  if (fstatat(folder.Fd(), name.c_str(), &st, 0) == 0 && !S_ISREG(st.st_mode)) {
    CannotOpen(fullPath, NotRegularFileError(st.st_mode));
  }
  // Trap: open() of a FIFO waits for a writer, for ever if none comes, unless it is
  // told not to; and the name may have turned into one since the look above.
  int fd = -1;
  do {
    fd = openat(folder.Fd(), name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) CannotOpen(fullPath, errno);
  const int code = fstat(fd, &st) != 0    ? errno
                   : !S_ISREG(st.st_mode) ? NotRegularFileError(st.st_mode)
                                          : 0;
  if (code != 0) {
    close(fd);
    CannotOpen(fullPath, code);
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
}

TReadFile::~TReadFile() {
  close(fd_);
}

void TReadFile::ReadAt(std::uint64_t offset, std::span<std::uint8_t> into) {
  bool ok = offset <= size_ && into.size() <= size_ - offset;
  std::size_t done = 0;
  while (ok && done < into.size()) {
    const std::size_t chunk = std::min<std::size_t>(into.size() - done, std::size_t{1} << 30);
    const ssize_t got = pread(fd_, into.data() + done, chunk, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = false;  // an error, or the file has shrunk since it was opened
    } else {
      done += static_cast<std::size_t>(got);
    }
  }
  if (!ok) throw EVelmoraError("Stream read error");
}

#endif

}  // namespace velmora
