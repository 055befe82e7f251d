// The Linux clock's single-instance lock: one holder at a time, released with its
// holder, and never taken in a folder another user could have prepared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "platform/qt/instance_lock.h"
#include "tests/support/test_folder.h"

namespace velmora::qt {
namespace {

namespace fs = std::filesystem;

// The folder of each test is made 0700, as a login makes the runtime folder.
class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = testing::TestFolder();
    fs::permissions(root, fs::perms::owner_all);
  }
  fs::path root;
};

unsigned OwnerOf(const fs::path& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_uid : ~0u;
}

TEST(InstanceLockFolder, NoRuntimeFolderMeansAPrivateOneInTmp) {
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "run/user/1000"}) {
    SCOPED_TRACE(runtime == nullptr ? "(unset)" : runtime);
    EXPECT_EQ(InstanceLockFolder(runtime, "velmora", 1000),
              (TLockFolder{"/tmp/velmora-1000", true}));
  }
}

// The runtime folder is taken only when it is the user's and no one else can reach it:
// in a folder others may write to, another user could make the lock file first and hold
// it, and in one they may read, open the lock file there and hold a lock on it; either
// way the clock would never start.
TEST_F(InstanceLockTest, RuntimeFolderIsUsedOnlyWhenItIsTheUsersAlone) {
  const auto folder = [&](const std::string& name, fs::perms perms) {
    const fs::path p = root / name;
    fs::create_directory(p);
    fs::permissions(p, perms);
    return p;
  };
  using P = fs::perms;
  const fs::path mine = folder("mine", P::owner_all);
  const fs::path readable = folder(
      "readable", P::owner_all | P::group_read | P::group_exec | P::others_read | P::others_exec);
  const fs::path groupWritable = folder("group-writable", P::owner_all | P::group_all);
  const fs::path everyones = folder("everyones", P::all);
  const fs::path sticky = folder("sticky", P::all | P::sticky_bit);
  const fs::path file = root / "file";
  { std::ofstream(file.string()) << "x"; }
  const fs::path link = root / "link";
  fs::create_directory_symlink(everyones, link);
  const unsigned me = OwnerOf(mine);
  const struct {
    fs::path runtime;
    unsigned uid;
    bool used;
  } kCases[] = {
      {mine, me, true},           {readable, me, false},      {mine, me + 1, false},
      {groupWritable, me, false}, {everyones, me, false},     {sticky, me, false},
      {file, me, false},          {root / "none", me, false}, {link, me, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.runtime.string() + " for " + std::to_string(c.uid));
    const TLockFolder got = InstanceLockFolder(c.runtime.c_str(), "velmora", c.uid);
    const TLockFolder want = c.used ? TLockFolder{c.runtime.string(), false}
                                    : TLockFolder{"/tmp/velmora-" + std::to_string(c.uid), true};
    EXPECT_EQ(got, want);
    // Handed such a folder anyway, the lock refuses it.
    if (!c.used && c.uid == me) {
      TInstanceLock lock;
      EXPECT_EQ(lock.Acquire({c.runtime.string(), false}, "velmora"), TLockResult::Unavailable);
      EXPECT_FALSE(fs::exists(c.runtime / "velmora.lock"));
    }
  }
}

// As root the test can give files and folders to another user (a user id no account
// needs).
constexpr unsigned kOtherUser = 65534;

bool GiveToAnotherUser(const fs::path& path) {
  const std::string give = "chown -h " + std::to_string(kOtherUser) + " '" + path.string() + "'";
  return std::system(give.c_str()) == 0 && OwnerOf(path) == kOtherUser;
}

// Another user's or another start's lock: an open file whose close lets its locks go.
struct TOtherOpen {
  explicit TOtherOpen(const fs::path& path, int flags)
      : fd(open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC, S_IRUSR | S_IWUSR)),
        file(fd >= 0 ? fdopen(fd, (flags & O_ACCMODE) == O_RDONLY ? "r" : "r+") : nullptr) {}
  ~TOtherOpen() {
    if (file != nullptr) std::fclose(file);
  }
  TOtherOpen(const TOtherOpen&) = delete;
  TOtherOpen& operator=(const TOtherOpen&) = delete;
  void Close() {
    if (file != nullptr) std::fclose(file);
    file = nullptr;
  }
  int fd;
  FILE* file;
};

// As root the test can give folders to another user (a user id no account needs).
TEST_F(InstanceLockTest, FoldersOfAnotherUserAreNotUsed) {
  if (OwnerOf(root) != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const unsigned other = 65534;
  const fs::path theirs = root / "theirs";
  fs::create_directory(theirs);
  fs::permissions(theirs, fs::perms::owner_all);
  const std::string give = "chown " + std::to_string(other) + " '" + theirs.string() + "'";
  ASSERT_EQ(std::system(give.c_str()), 0);
  ASSERT_EQ(OwnerOf(theirs), other);
  EXPECT_EQ(InstanceLockFolder(theirs.c_str(), "velmora", 0),
            (TLockFolder{"/tmp/velmora-0", true}));
  EXPECT_EQ(InstanceLockFolder(theirs.c_str(), "velmora", other),
            (TLockFolder{theirs.string(), false}));
  for (const bool isPrivate : {false, true}) {
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire({theirs.string(), isPrivate}, "velmora"), TLockResult::Unavailable);
  }
  EXPECT_FALSE(fs::exists(theirs / "velmora.lock"));
}

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstGoes) {
  const TLockFolder folder{root.string(), false};
  auto first = std::make_unique<TInstanceLock>();
  ASSERT_EQ(first->Acquire(folder, "velmora"), TLockResult::Acquired);
  TInstanceLock second;
  EXPECT_EQ(second.Acquire(folder, "velmora"), TLockResult::AlreadyLocked);
  TInstanceLock other_name;
  EXPECT_EQ(other_name.Acquire(folder, "another"), TLockResult::Acquired);
  // A holder that ends (as a crashed clock's process does) leaves the file behind but
  // not the lock.
  first.reset();
  EXPECT_TRUE(fs::exists(root / "velmora.lock"));
  EXPECT_EQ(second.Acquire(folder, "velmora"), TLockResult::Acquired);
}

// A lock file another user could open is refused, whatever lock they hold on it: before,
// a shared lock of theirs on a readable one made the clock end as if a copy of it ran.
TEST_F(InstanceLockTest, LockFilesNotTheUsersOwnAreRefused) {
  const bool root_user = OwnerOf(root) == 0;
  const struct {
    const char* what;
    std::function<bool(const fs::path&)> make;  // makes "<folder>/velmora.lock"
  } kCases[] = {
      {"readable by all, locked by another",
       [](const fs::path& p) {
         std::ofstream(p.string()) << "";
         fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
         return true;
       }},
      {"readable by the group",
       [](const fs::path& p) {
         std::ofstream(p.string()) << "";
         fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
         return true;
       }},
      {"another user's",
       [&](const fs::path& p) {
         std::ofstream(p.string()) << "";
         fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write);
         return !root_user || GiveToAnotherUser(p);
       }},
      {"a folder", [](const fs::path& p) { return fs::create_directory(p); }},
      {"a FIFO", [](const fs::path& p) { return mkfifo(p.c_str(), 0600) == 0; }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "another user's" && !root_user) continue;
    const fs::path folder =
        root / std::to_string(&c - kCases);  // by number: no quote for chown's shell
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path file = folder / "velmora.lock";
    ASSERT_TRUE(c.make(file));
    // What the other user would do with a file they can read: hold a shared lock on it
    // (flock, and a lock on all of its bytes).
    TOtherOpen theirs(file, O_RDONLY);
    if (theirs.file != nullptr && fs::is_regular_file(file)) {
      ASSERT_EQ(flock(theirs.fd, LOCK_SH), 0);
      struct flock all {};
      all.l_type = F_RDLCK;
      all.l_whence = SEEK_SET;
      ASSERT_EQ(fcntl(theirs.fd, F_OFD_SETLK, &all), 0);
    }
    const fs::perms before = fs::symlink_status(file).permissions();
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire({folder.string(), false}, "velmora"), TLockResult::Unavailable);
    EXPECT_NE(lock.Failure().find(file.string()), std::string::npos) << lock.Failure();
    EXPECT_EQ(fs::symlink_status(file).permissions(), before);
  }
}

TEST_F(InstanceLockTest, PrivateFolderIsMadeForTheUserAlone) {
  const fs::path folder = root / "velmora-private";
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire({folder.string(), true}, "velmora"), TLockResult::Acquired)
      << lock.Failure();
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(InstanceLockTest, PreparedPrivateFoldersAndLinkedFilesAreRefused) {
  // Each of these could be another user's trap in a shared /tmp.
  const fs::path open_folder = root / "open";
  fs::create_directory(open_folder);
  fs::permissions(open_folder, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  const fs::path target = root / "target";
  fs::create_directory(target);
  fs::permissions(target, fs::perms::owner_all);
  const fs::path linked_folder = root / "linked";
  fs::create_directory_symlink(target, linked_folder);
  const fs::path file_folder = root / "file";
  { std::ofstream(file_folder.string()) << "x"; }
  const fs::path linked_file_folder = root / "linked-file";
  fs::create_directory(linked_file_folder);
  fs::permissions(linked_file_folder, fs::perms::owner_all);
  fs::create_symlink(root / "elsewhere.lock", linked_file_folder / "velmora.lock");

  const struct {
    fs::path folder;
    bool is_private;
  } kCases[] = {
      {open_folder, true},        {linked_folder, true},       {file_folder, true},
      {linked_file_folder, true}, {linked_file_folder, false},  // O_NOFOLLOW holds in the runtime
                                                                // folder too
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.folder.string());
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire({c.folder.string(), c.is_private}, "velmora"), TLockResult::Unavailable);
    EXPECT_FALSE(lock.Failure().empty());
  }
  EXPECT_FALSE(fs::exists(root / "elsewhere.lock"));
}

}  // namespace
}  // namespace velmora::qt
