// The Linux clock's single-instance lock: one holder at a time, released with its
// holder, and never taken in a folder another user could have prepared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/qt/instance_lock.h"

namespace velmora::qt {
namespace {

namespace fs = std::filesystem;

class InstanceLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::path(VELMORA_TEST_OUTPUT_DIR) /
           ("lock-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  void TearDown() override { fs::remove_all(root); }
  fs::path root;
};

TEST(InstanceLockFolder, RuntimeFolderOrAPrivateOneInTmp) {
  const struct {
    const char* runtime;
    TLockFolder expected;
  } kCases[] = {
      {"/run/user/1000", {"/run/user/1000", false}},
      {nullptr, {"/tmp/velmora-1000", true}},
      {"", {"/tmp/velmora-1000", true}},
      {"run/user/1000", {"/tmp/velmora-1000", true}},  // relative: not trusted
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.runtime == nullptr ? "(unset)" : c.runtime);
    EXPECT_EQ(InstanceLockFolder(c.runtime, "velmora", 1000), c.expected);
  }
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
