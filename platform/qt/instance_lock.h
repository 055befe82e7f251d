// Single instance per user session: an flock() on a file in the user's runtime
// folder. The kernel drops the lock with the process, so a crashed clock never
// blocks the next start.
#pragma once

#include <optional>
#include <string>

namespace velmora::qt {

// The folder for the lock: $XDG_RUNTIME_DIR when it is an absolute path to a folder of
// `uid` with no access at all for group or others (a login makes it 0700), otherwise a per-user
// folder under /tmp
// ("/tmp/<name>-<uid>") that Acquire creates and checks.
struct TLockFolder {
  std::string Path;
  bool Private = false;  // true: the /tmp fallback, made 0700 and checked before use
  friend bool operator==(const TLockFolder&, const TLockFolder&) = default;
};
TLockFolder InstanceLockFolder(const char* runtimeDir, const std::string& name, unsigned uid);

enum class TLockResult {
  Acquired,       // this process is the first copy
  AlreadyLocked,  // another process holds it
  Unavailable,    // no safe place for a lock: the run goes on unprotected
};

// Holds the lock until destroyed (the clock keeps it for its whole run).
class TInstanceLock {
 public:
  TInstanceLock() = default;
  ~TInstanceLock();
  TInstanceLock(const TInstanceLock&) = delete;
  TInstanceLock& operator=(const TInstanceLock&) = delete;

  // Takes "<folder>/<name>.lock", made 0600, never opened through a link, and refused
  // unless it is a regular file of this user with no access for anyone else. A private
  // folder is created 0700 if missing and refused unless it is a real folder owned by
  // this user with no access for others; the runtime folder is refused unless it is
  // this user's with no access for anyone else.
  TLockResult Acquire(const TLockFolder& folder, const std::string& name);
  // The system's reason when Acquire said Unavailable.
  const std::string& Failure() const { return failure_; }

 private:
  int fd_ = -1;
  std::string failure_;
};

}  // namespace velmora::qt
