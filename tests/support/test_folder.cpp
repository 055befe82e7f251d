#include "tests/support/test_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

fs::path FolderOf(const ::testing::TestInfo& test) {
  std::string name = std::string(test.test_suite_name()) + "." + test.name();
  // Parameterised names carry '/', which must not make a deeper folder.
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return fs::path(VELMORA_TEST_OUTPUT_DIR) / name;
}

// Removes the folder of a test that passed; one that failed keeps its files to be read.
class TFolderCleaner final : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    const ::testing::TestResult* result = test.result();
    if (result == nullptr || result->Failed()) return;
    std::error_code ignored;
    fs::remove_all(FolderOf(test), ignored);
  }
};

[[maybe_unused]] const bool kCleanerInstalled = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new TFolderCleaner);
  return true;
}();

}  // namespace

fs::path TestFolder() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path folder =
      test != nullptr ? FolderOf(*test) : fs::path(VELMORA_TEST_OUTPUT_DIR) / "outside-tests";
  // Made fresh once per test: the first call clears what an earlier failed run left.
  static const ::testing::TestInfo* made_for = nullptr;
  if (made_for != test) {
    made_for = test;
    fs::remove_all(folder);
  }
  fs::create_directories(folder);
  return folder;
}

}  // namespace velmora::testing
