#include "platform/qt/instance_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

namespace velmora::qt {

namespace {

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kLockFileMode = 0600;

// Another user who can reach the lock file could open it and hold a lock on it, and the
// clock would take that for a copy of itself and never start; one who can only read a
// folder still sees its names. So folders and files alike must give group and others
// no access at all (a login makes the runtime folder 0700, mkdtemp its folders too).
bool OnlyFor(const struct stat& st, unsigned uid) {
  return st.st_uid == uid && (st.st_mode & 077) == 0;
}

// The runtime folder is followed through a link (its target is what counts).
bool RuntimeFolderIsTheUsers(const std::string& path, unsigned uid) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && OnlyFor(st, uid);
}

// Two bytes of each lock file, locked with open-file-description locks. Trap: classic
// fcntl locks belong to the process (two opens in one process do not exclude each
// other) and any close of the file drops them, and flock() has one lock per file; OFD
// locks belong to the open file, like flock's, and lock bytes apart.
constexpr off_t kHeldByte = 0;     // the start that has this candidate
constexpr off_t kRunningByte = 1;  // the copy that runs, once it has every candidate

// 0, or the errno: EAGAIN or EACCES while another open file holds the byte.
int LockByte(int fd, off_t byte) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  int rc = 0;
  do {
    rc = fcntl(fd, F_OFD_SETLK, &lock);
  } while (rc != 0 && errno == EINTR);
  return rc == 0 ? 0 : errno;
}

bool ByteLockedElsewhere(int fd, off_t byte) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = byte;
  lock.l_len = 1;
  return fcntl(fd, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
}

// Where the candidates are: the runtime folder alone, or the fallback's private folders
// beside its first choice. Everything is opened relative to descriptors checked with
// fstat, so no name can be swapped between a look and its use.
class TPlace {
 public:
  ~TPlace() {
    if (fd_ >= 0) close(fd_);
  }
  TPlace(const TPlace&) = delete;
  TPlace& operator=(const TPlace&) = delete;
  TPlace(const TLockFolder& folder, std::string lockName, std::string& failure)
      : fallback_(folder.Private), lockName_(std::move(lockName)) {
    if (!fallback_) {
      folder_ = folder.Path;
      fd_ = open(folder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
      struct stat st {};
      if (fd_ < 0 || fstat(fd_, &st) != 0 || !S_ISDIR(st.st_mode) || !OnlyFor(st, geteuid())) {
        failure = folder_ + ": not a folder of this user alone";
      }
      return;
    }
    const std::size_t slash = folder.Path.rfind('/');
    folder_ = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.Path.substr(0, slash);
    base_ = folder.Path.substr(slash == std::string::npos ? 0 : slash + 1);
    fd_ = open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) failure = folder_ + ": " + std::strerror(errno);
  }

  // The candidates, in the order of their names: every one is a real folder (no link)
  // of this user's with no access for anyone else.
  bool Scan(std::vector<std::string>& names, std::string& failure) const {
    names.clear();
    if (!fallback_) {
      names.emplace_back();  // the runtime folder itself
      return true;
    }
    const int fd = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = fd >= 0 ? fdopendir(fd) : nullptr;
    if (dir == nullptr) {
      failure = folder_ + ": " + std::strerror(errno);
      if (fd >= 0) close(fd);
      return false;
    }
    const std::string siblings = base_ + "-";
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      const bool sibling = name.size() == siblings.size() + 6 && name.starts_with(siblings);
      struct stat st {};
      if ((name == base_ || sibling) && fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
          S_ISDIR(st.st_mode) && OnlyFor(st, geteuid())) {
        names.push_back(name);
      }
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
  }

  // Makes a candidate: the first choice when the name is free, else a folder of a name
  // that no one else can take or guess first.
  bool Create(std::string& failure) const {
    if (mkdirat(fd_, base_.c_str(), kPrivateFolderMode) == 0) return true;
    // Another start made it since the look: it is a candidate now.
    struct stat st {};
    if (errno == EEXIST && fstatat(fd_, base_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode) && OnlyFor(st, geteuid())) {
      return true;
    }
    // Trap: /tmp is shared. Another user may have taken the name first (a folder, a
    // link, a file of theirs) to catch or block the lock: then it is left alone.
    if (errno == EEXIST) {
      std::string name = folder_ + "/" + base_ + "-XXXXXX";
      if (mkdtemp(name.data()) != nullptr) return true;
    }
    failure = folder_ + "/" + base_ + ": " + std::strerror(errno);
    return false;
  }

  // The candidate's lock file, open; -1 with `failure` set.
  int OpenLock(const std::string& candidate, std::string& failure) const {
    const std::string path = (fallback_ ? folder_ + "/" + candidate : folder_) + "/" + lockName_;
    int in = fd_;
    if (fallback_) {
      in = openat(fd_, candidate.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat st {};
      if (in < 0 || fstat(in, &st) != 0 || !S_ISDIR(st.st_mode) || !OnlyFor(st, geteuid())) {
        if (in >= 0) close(in);
        failure = path + ": not in a private folder of this user";
        return -1;
      }
    }
    // O_NONBLOCK: whatever stands there is not waited on (a FIFO, a device).
    const int fd = openat(in, lockName_.c_str(),
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kLockFileMode);
    const int error = errno;
    if (in != fd_) close(in);
    if (fd < 0) {
      failure = path + ": " + std::strerror(error);
      return -1;
    }
    // Looked at once open: only what was opened counts.
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !OnlyFor(st, geteuid())) {
      close(fd);
      failure = path + ": not a private file of this user";
      return -1;
    }
    return fd;
  }

 private:
  const bool fallback_;
  const std::string lockName_;
  std::string folder_;  // the runtime folder, or the folder that holds the candidates
  std::string base_;    // the fallback's first choice
  int fd_ = -1;
};

// How long a start waits at most for another start to give up a candidate (about two
// seconds, then it takes the holder for the copy that runs): a start holds one while it
// elects only for a few system calls.
constexpr long kWaitStepNs = 200'000;
constexpr int kMostWaitSteps = 10'000;
// Each new round follows a candidate that came while this start elected; starts make
// at most one each.
constexpr int kMostRounds = 64;

}  // namespace

std::string SessionLockName(const std::string& name, const char* display,
                            const char* waylandDisplay) {
  const auto plain = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '_';
      if (!ok) c = '_';
    }
    return out;
  };
  if (display != nullptr && *display != '\0') {
    std::string_view d(display);
    const auto colon = d.rfind(':');
    std::string_view host =
        colon == std::string_view::npos ? std::string_view{} : d.substr(0, colon);
    std::string_view number = colon == std::string_view::npos ? d : d.substr(colon + 1);
    // The screen after the dot is the same server and the same session.
    if (const auto dot = number.find('.'); dot != std::string_view::npos) {
      number = number.substr(0, dot);
    }
    if (host == "unix") host = {};
    return name + "-x11-" + (host.empty() ? "" : plain(host) + "-") + plain(number);
  }
  if (waylandDisplay != nullptr && *waylandDisplay != '\0') {
    std::string_view w(waylandDisplay);
    if (const auto slash = w.rfind('/'); slash != std::string_view::npos) w = w.substr(slash + 1);
    return name + "-" + plain(w);
  }
  return name;
}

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
  Release();
}

void TInstanceLock::Release() {
  for (const auto& [name, fd] : held_) close(fd);
  held_.clear();
}

// Why one copy, and never none, comes out of starts at once. Every start locks the
// held byte of each candidate it sees, in the order of the names, and wins only when a
// look at the candidates after its last lock finds none it does not hold. Two winners
// would both hold the candidates of the earlier one's last look, which cannot be.
// Without blocking, a start that finds a candidate held:
// - holding none yet, gives up: the holder runs, or is a start that will win or, before
//   it gives up, see someone else's lock (the last to give up always sees a live one);
// - holding candidates before it, waits while the holder is still electing (its running
//   byte free): that holder saw fewer candidates, will find ours and begin again;
// - learning of a candidate before one it holds (one made meanwhile), begins again with
//   nothing held, so locks are always taken in the order of the names.
// Candidates are never removed, and a start makes at most one, so the rounds end.
TLockResult TInstanceLock::Acquire(const TLockFolder& folder, const std::string& name) {
  failure_.clear();
  Release();
  const TPlace place(folder, name + ".lock", failure_);
  if (!failure_.empty()) return TLockResult::Unavailable;
  const auto unavailable = [&] {
    Release();
    return TLockResult::Unavailable;
  };
  bool made = false;
  std::vector<std::string> names;
  std::vector<std::string> again;
  for (int round = 0; round < kMostRounds; ++round) {
    if (!place.Scan(names, failure_)) return unavailable();
    if (names.empty()) {
      if (made || !place.Create(failure_)) {
        if (failure_.empty()) failure_ = folder.Path + ": the folder made for the lock went";
        return unavailable();
      }
      made = true;
      continue;
    }
    bool anew = false;
    for (const std::string& candidate : names) {
      if (held_.contains(candidate)) continue;
      if (!held_.empty() && held_.rbegin()->first > candidate) {
        Release();
        anew = true;
        break;
      }
      const int fd = place.OpenLock(candidate, failure_);
      if (fd < 0) return unavailable();
      for (int step = 0;; ++step) {
        const int error = LockByte(fd, kHeldByte);
        if (error == 0) break;
        if (error != EAGAIN && error != EACCES) {
          close(fd);
          failure_ = folder.Path + ": " + std::strerror(error);
          return unavailable();
        }
        if (held_.empty() || ByteLockedElsewhere(fd, kRunningByte) || step == kMostWaitSteps) {
          close(fd);
          Release();
          return TLockResult::AlreadyLocked;
        }
        const timespec pause{0, kWaitStepNs};
        nanosleep(&pause, nullptr);
      }
      held_.emplace(candidate, fd);
    }
    if (anew) continue;
    if (!place.Scan(again, failure_)) return unavailable();
    if (again != names) continue;  // one came meanwhile: it is locked next round
    for (const auto& [candidate, fd] : held_) {
      const int error = LockByte(fd, kRunningByte);
      if (error != 0) {
        failure_ = folder.Path + ": " + std::strerror(error);
        return unavailable();
      }
    }
    return TLockResult::Acquired;
  }
  failure_ = folder.Path + ": candidates kept coming";
  return unavailable();
}

}  // namespace velmora::qt
