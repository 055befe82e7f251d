// Exact comparison of rendered surfaces against golden images kept in tests/golden.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "core/bitmap.h"

namespace velmora::testing {

// Compares `actual` with tests/golden/<name>.ppm pixel for pixel. On a mismatch it
// writes <name>.actual.ppm and <name>.diff.ppm (differing pixels red over a grey
// copy) to the test output folder and lists the first differing pixels.
// With VELMORA_UPDATE_GOLDEN=1 in the environment it rewrites the golden instead.
::testing::AssertionResult MatchesGolden(const TBitmap& actual, const std::string& name);

// The running test's own folder (see test_folder.h).
std::string TestOutputDir();

}  // namespace velmora::testing
