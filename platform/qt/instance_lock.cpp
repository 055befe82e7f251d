#include "platform/qt/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace velmora::qt {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kLockFileMode = 0600;

// Another user who can reach the lock file could open it and hold a lock on it, and the
// clock would take that for a copy of itself and never start; one who can only read a
// folder still sees its names. So folders and files alike must give group and others
// no access at all (a login makes the runtime folder 0700).
bool OnlyFor(const struct stat& st, unsigned uid) {
  return st.st_uid == uid && (st.st_mode & 077) == 0;
}

// The runtime folder is followed through a link (its target is what counts).
bool RuntimeFolderIsTheUsers(const std::string& path, unsigned uid) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && OnlyFor(st, uid);
}

}  // namespace

TLockFolder InstanceLockFolder(const char* runtimeDir, const std::string& name, unsigned uid) {
  // The runtime folder is normally the user's own (0700, made by the login); a relative
  // or empty value is a broken environment, and a folder others can reach is not
  // trusted either.
  if (runtimeDir != nullptr && runtimeDir[0] == '/' && RuntimeFolderIsTheUsers(runtimeDir, uid)) {
    return {runtimeDir, false};
  }
  return {"/tmp/" + name + "-" + std::to_string(uid), true};
}

TInstanceLock::~TInstanceLock() {
  if (fd_ >= 0) close(fd_);
}

TLockResult TInstanceLock::Acquire(const TLockFolder& folder, const std::string& name) {
  failure_.clear();
  if (folder.Private) {
    // Trap: /tmp is shared. Another user may have made the folder (or a symlink by its
    // name) first to catch or block our lock, so it is checked, not trusted.
    if (mkdir(folder.Path.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
      failure_ = folder.Path + ": " + std::strerror(errno);
      return TLockResult::Unavailable;
    }
    struct stat st {};
    if (lstat(folder.Path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
      failure_ = folder.Path + ": not a private folder of this user";
      return TLockResult::Unavailable;
    }
  } else if (!RuntimeFolderIsTheUsers(folder.Path, geteuid())) {
    failure_ = folder.Path + ": not a folder of this user alone";
    return TLockResult::Unavailable;
  }
  const std::string path = folder.Path + "/" + name + ".lock";
  // O_NONBLOCK: whatever stands there is not waited on (a FIFO, a device).
  const int fd =
      open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kLockFileMode);
  if (fd < 0) {
    failure_ = path + ": " + std::strerror(errno);
    return TLockResult::Unavailable;
  }
  // Looked at once open: only what was opened counts.
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !OnlyFor(st, geteuid())) {
    close(fd);
    failure_ = path + ": not a private file of this user";
    return TLockResult::Unavailable;
  }
  // flock, not fcntl locks: an fcntl lock belongs to the process and would not tell
  // two opens in one process apart, and is dropped by any close of the file.
  int rc = 0;
  do {
    rc = flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int error = errno;
    close(fd);
    if (error == EWOULDBLOCK) return TLockResult::AlreadyLocked;
    failure_ = path + ": " + std::strerror(error);
    return TLockResult::Unavailable;
  }
  if (fd_ >= 0) close(fd_);
  fd_ = fd;
  return TLockResult::Acquired;
}

}  // namespace velmora::qt
