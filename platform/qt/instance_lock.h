// Single instance per user session: a lock on a file in a folder only the user can
// reach. The kernel drops the lock with the process, so a crashed clock never blocks
// the next start.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace velmora::qt {

// The folder for the lock: $XDG_RUNTIME_DIR when it is an absolute path to a folder of
// `uid` with no access at all for group or others (a login makes it 0700), otherwise
// the private /tmp fallback "/tmp/<name>-<uid>".
struct TLockFolder {
  std::string Path;
  // true: the /tmp fallback. Path is its first choice; when that name is taken (by
  // another user, or by anything that is no private folder of this user) the user's own
  // folders "<Path>-XXXXXX" beside it stand in, made with mkdtemp.
  bool Private = false;
  friend bool operator==(const TLockFolder&, const TLockFolder&) = default;
};
TLockFolder InstanceLockFolder(const char* runtimeDir, const std::string& name, unsigned uid);

// The lock's name for one desktop session of the user, as Windows keeps one clock per
// logon: `name` and the X display ("velmora-x11-0"; ":0", ":0.0" and "unix:0" are one
// display, "otherhost:0" another), else the Wayland display ("velmora-wayland-0"), else
// `name` alone. Characters other than letters, digits, '-' and '_' become '_', so the
// name is always one plain file name.
std::string SessionLockName(const std::string& name, const char* display,
                            const char* waylandDisplay);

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

  // Takes "<folder>/<name>.lock". The runtime folder is refused unless it is this
  // user's with no access for anyone else; a private folder is created 0700 if missing
  // and used only when it is a real folder (no link) of this user with no access for
  // anyone else. A lock file is made 0600, never opened through a link, and refused
  // unless it is a regular file of this user with no access for anyone else: another
  // user who could open it could hold a lock on it and keep the clock from starting.
  //
  // With the fallback, every private folder of the user's by that name is a candidate,
  // and the copy that runs holds the lock in all of them. Two starts at once may each
  // make a folder; each then locks the candidates it sees in the order of their names,
  // without blocking, and checks that no new one came meanwhile, so exactly one of them
  // ends up holding all (the .cpp says why it is one and never none). A start is never
  // blocked: the only wait is for another start that is still electing.
  TLockResult Acquire(const TLockFolder& folder, const std::string& name);
  // The system's reason when Acquire said Unavailable.
  const std::string& Failure() const { return failure_; }

 private:
  void Release();

  std::map<std::string, int> held_;  // candidate's name -> its open lock file
  std::string failure_;
};

}  // namespace velmora::qt
