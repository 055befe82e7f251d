#include "platform/file_read.h"

// open() is the one way to say "do not wait" (O_NONBLOCK), and fstat() tells what kind
// of file was opened.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/error.h"

namespace velmora {

std::string FullPathName(const std::string& name) {
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(name, ec);
  return ec ? name : full.string();
}

// The core's words are the ones this system shows: Windows' English text.
void UseSystemOutOfMemoryReason() {}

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
void TReadFile::Open(const std::string& fullPath) {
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

}  // namespace velmora
