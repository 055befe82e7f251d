// The Linux clock's single-instance lock: one holder at a time, released with its
// holder, and never taken in a folder another user could have prepared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <memory>
#include <string>
#include <thread>
#include <vector>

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

// The folders beside a fallback's first choice that the lock made for itself.
std::vector<fs::path> SiblingsOf(const fs::path& first) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(first.parent_path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with(first.filename().string() + "-")) found.push_back(entry.path());
  }
  return found;
}

TEST_F(InstanceLockTest, FoldersOfAnotherUserAreNotUsed) {
  if (OwnerOf(root) != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const fs::path theirs = root / "theirs";
  fs::create_directory(theirs);
  fs::permissions(theirs, fs::perms::owner_all);
  ASSERT_TRUE(GiveToAnotherUser(theirs));
  EXPECT_EQ(InstanceLockFolder(theirs.c_str(), "velmora", 0),
            (TLockFolder{"/tmp/velmora-0", true}));
  EXPECT_EQ(InstanceLockFolder(theirs.c_str(), "velmora", kOtherUser),
            (TLockFolder{theirs.string(), false}));
  TInstanceLock runtime;
  EXPECT_EQ(runtime.Acquire({theirs.string(), false}, "velmora"), TLockResult::Unavailable);
  // As the fallback's first choice it is left alone for a folder of the user's own.
  TInstanceLock fallback;
  EXPECT_EQ(fallback.Acquire({theirs.string(), true}, "velmora"), TLockResult::Acquired)
      << fallback.Failure();
  EXPECT_FALSE(fs::exists(theirs / "velmora.lock"));
  EXPECT_EQ(SiblingsOf(theirs).size(), 1u);
}

TEST_F(InstanceLockTest, SecondHolderIsRefusedUntilTheFirstGoes) {
  const TLockFolder folder{root.string(), false};
  auto first = std::make_unique<TInstanceLock>();
  ASSERT_EQ(first->Acquire(folder, "velmora"), TLockResult::Acquired) << first->Failure();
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

TEST_F(InstanceLockTest, PrivateFolderIsMadeForTheUserAlone) {
  const fs::path folder = root / "velmora-private";
  TInstanceLock lock;
  ASSERT_EQ(lock.Acquire({folder.string(), true}, "velmora"), TLockResult::Acquired)
      << lock.Failure();
  EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(SiblingsOf(folder).empty());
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

TEST_F(InstanceLockTest, LinkedLockFilesAreRefused) {
  const fs::path folder = root / "linked-file";
  fs::create_directory(folder);
  fs::permissions(folder, fs::perms::owner_all);
  fs::create_symlink(root / "elsewhere.lock", folder / "velmora.lock");
  for (const bool is_private : {false, true}) {  // O_NOFOLLOW holds in both
    SCOPED_TRACE(is_private ? "private" : "runtime");
    TInstanceLock lock;
    EXPECT_EQ(lock.Acquire({folder.string(), is_private}, "velmora"), TLockResult::Unavailable);
    EXPECT_FALSE(lock.Failure().empty());
  }
  EXPECT_FALSE(fs::exists(root / "elsewhere.lock"));
}

// Each of these could be another user's trap in a shared /tmp, or turn single instance
// off there: the fallback leaves the name alone and uses a folder of its own, which the
// next start finds again.
TEST_F(InstanceLockTest, TakenFallbackNameMeansAFolderOfItsOwn) {
  const bool root_user = OwnerOf(root) == 0;
  const fs::path target = root / "target";
  fs::create_directory(target);
  fs::permissions(target, fs::perms::owner_all);
  const struct {
    const char* what;
    std::function<bool(const fs::path&)> take;
  } kCases[] = {
      {"another user's folder",
       [](const fs::path& p) {
         return fs::create_directory(p) && (fs::permissions(p, fs::perms::owner_all), true) &&
                GiveToAnotherUser(p);
       }},
      {"a folder others can read",
       [](const fs::path& p) {
         fs::create_directory(p);
         fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
         return true;
       }},
      {"a link to a private folder",
       [&](const fs::path& p) { return (fs::create_directory_symlink(target, p), true); }},
      {"a file", [](const fs::path& p) { return std::ofstream(p.string()).good(); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (std::string(c.what) == "another user's folder" && !root_user) continue;
    const fs::path place = root / std::to_string(&c - kCases);
    fs::create_directory(place);
    const fs::path first = place / "velmora-1000";
    ASSERT_TRUE(c.take(first));
    const TLockFolder folder{first.string(), true};

    auto clock = std::make_unique<TInstanceLock>();
    ASSERT_EQ(clock->Acquire(folder, "velmora"), TLockResult::Acquired) << clock->Failure();
    const std::vector<fs::path> made = SiblingsOf(first);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(fs::symlink_status(made[0]).permissions(), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_regular_file(made[0] / "velmora.lock"));
    EXPECT_FALSE(fs::exists(first / "velmora.lock"));
    EXPECT_FALSE(fs::exists(target / "velmora.lock"));

    TInstanceLock second;
    EXPECT_EQ(second.Acquire(folder, "velmora"), TLockResult::AlreadyLocked) << second.Failure();
    clock.reset();
    EXPECT_EQ(second.Acquire(folder, "velmora"), TLockResult::Acquired) << second.Failure();
    EXPECT_EQ(SiblingsOf(first), made);
  }
}

// A start that looked before the running copy had made its folder makes one too, which
// may sort before the running copy's: it must still see that copy and end.
TEST_F(InstanceLockTest, AFolderMadeLateMakesNoSecondCopy) {
  const fs::path first = root / "velmora-1000";
  { std::ofstream(first.string()) << "taken"; }
  const TLockFolder folder{first.string(), true};
  TInstanceLock clock;
  ASSERT_EQ(clock.Acquire(folder, "velmora"), TLockResult::Acquired) << clock.Failure();
  const fs::path late = root / "velmora-1000-000000";  // no mkdtemp name sorts before it
  fs::create_directory(late);
  fs::permissions(late, fs::perms::owner_all);

  TInstanceLock second;
  EXPECT_EQ(second.Acquire(folder, "velmora"), TLockResult::AlreadyLocked) << second.Failure();
  // The late folder is not kept locked by the start that gave up.
  TInstanceLock in_late;
  EXPECT_EQ(in_late.Acquire({late.string(), false}, "velmora"), TLockResult::Acquired);
}

// A start that holds a folder only while it elects (the first byte of its lock file,
// not yet the second, which the running copy takes) is waited for by a start that holds
// a folder before it: giving up there could leave no copy running, as the first start
// finds the second's folder, begins again and gives up in turn.
TEST_F(InstanceLockTest, AStartStillElectingIsWaitedFor) {
  const fs::path first = root / "velmora-1000";
  { std::ofstream(first.string()) << "taken"; }
  const fs::path before = root / "velmora-1000-000000";
  const fs::path after = root / "velmora-1000-zzzzzz";
  for (const fs::path& folder : {before, after}) {
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::owner_all);
  }
  TOtherOpen electing(after / "velmora.lock", O_RDWR | O_CREAT);
  ASSERT_NE(electing.file, nullptr);
  struct flock first_byte {};
  first_byte.l_type = F_WRLCK;
  first_byte.l_whence = SEEK_SET;
  first_byte.l_len = 1;
  ASSERT_EQ(fcntl(electing.fd, F_OFD_SETLK, &first_byte), 0);

  TInstanceLock lock;
  std::atomic<bool> started{false};
  std::string task;  // the start's thread, "/proc/<pid>/task/<tid>"
  std::atomic<bool> done{false};
  TLockResult result = TLockResult::Unavailable;
  std::thread start([&] {
    task = "/proc/" + fs::read_symlink("/proc/thread-self").string();
    started = true;
    result = lock.Acquire({first.string(), true}, "velmora");
    done = true;
  });
  // Released once the start is seen waiting (asleep), or at once if it gave up.
  const auto asleep = [&] {
    if (!started) return false;
    std::ifstream syscall(task + "/syscall");
    long number = -1;
    return (syscall >> number) && number == SYS_clock_nanosleep;
  };
  while (!done && !asleep()) std::this_thread::yield();
  electing.Close();
  start.join();
  EXPECT_EQ(result, TLockResult::Acquired) << lock.Failure();
  TInstanceLock in_after;
  EXPECT_EQ(in_after.Acquire({after.string(), false}, "velmora"), TLockResult::AlreadyLocked);
}

// Starts at once, each in a thread of its own with its own lock (the locks belong to
// each open file, so threads exclude each other as processes do): exactly one runs,
// whether the first choice is free (both make it) or taken (each may make a folder).
TEST_F(InstanceLockTest, StartsAtOnceEndWithOneCopy) {
  constexpr int kRounds = 200;
  constexpr int kStarts = 3;
  int two_folders = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path place = root / std::to_string(round);
    fs::create_directory(place);
    const fs::path first = place / "velmora-1000";
    if (round % 2 == 1) std::ofstream(first.string()) << "taken";
    std::vector<std::unique_ptr<TInstanceLock>> locks;
    std::vector<TLockResult> results(kStarts);
    std::latch go(kStarts);
    std::vector<std::thread> starts;
    for (int i = 0; i < kStarts; ++i) {
      locks.push_back(std::make_unique<TInstanceLock>());
      starts.emplace_back([&, i] {
        go.arrive_and_wait();
        results[i] = locks[i]->Acquire({first.string(), true}, "velmora");
      });
    }
    for (auto& start : starts) start.join();
    SCOPED_TRACE("round " + std::to_string(round));
    EXPECT_EQ(std::count(results.begin(), results.end(), TLockResult::Acquired), 1);
    EXPECT_EQ(std::count(results.begin(), results.end(), TLockResult::AlreadyLocked), kStarts - 1);
    const std::size_t made = SiblingsOf(first).size();
    // A free first choice is made once and only that.
    if (round % 2 == 0) {
      EXPECT_EQ(made, 0u);
    }
    if (made > 1) ++two_folders;
  }
  // How often the starts raced to make folders: shown, not required.
  std::printf("rounds where the starts made two folders or more: %d of %d\n", two_folders,
              kRounds / 2);
}

}  // namespace
TEST(SessionLockName, OneNamePerDisplayHoweverItIsSpelled) {
  const struct {
    const char* display;
    const char* wayland;
    const char* name;
  } kCases[] = {
      {":0", nullptr, "velmora-x11-0"},
      {":0.0", nullptr, "velmora-x11-0"},  // a screen of the same server
      {"unix:0", nullptr, "velmora-x11-0"},
      {":1", nullptr, "velmora-x11-1"},
      {"localhost:10.0", nullptr, "velmora-x11-localhost-10"},  // ssh -X
      {"other.host:0", "wayland-0", "velmora-x11-other_host-0"},
      {"", "wayland-0", "velmora-wayland-0"},
      {nullptr, "/run/user/1000/wayland-1", "velmora-wayland-1"},
      {":0/../x", nullptr, "velmora-x11-0_"},  // never a path
      {nullptr, nullptr, "velmora"},
      {"", "", "velmora"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.display ? c.display : "(unset)");
    EXPECT_EQ(SessionLockName("velmora", c.display, c.wayland), c.name);
  }
}

}  // namespace velmora::qt
