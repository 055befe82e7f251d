// Each test's own folder for the files it writes. ctest runs every test as a process of
// its own, many at once, so a file name two tests share is a race: one truncates what the
// other is reading. The folder is named after the running test (ctest never runs one test
// twice at once), made fresh when first asked for, and removed when the test passes (kept when it
// fails, for the pictures it wrote).
#pragma once

#include <filesystem>

namespace velmora::testing {

// The running test's folder; the same path for every call within one test.
std::filesystem::path TestFolder();

}  // namespace velmora::testing
