/*
 * Compares a rendered bitmap with a stored PPM and answers with a gtest assertion result. The
 * environment switch is tested first, so a rewrite returns before the old golden is read and works
 * when there is none. Otherwise sizes must agree before the pixel loop, which reads both bitmaps
 * at the same coordinates. Pictures of a failure go to the running test's folder.
 */
#include "tests/support/golden.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core/error.h"
#include "tests/support/image_files.h"
#include "tests/support/test_folder.h"

namespace velmora::testing {

std::string TestOutputDir() {
  return TestFolder().string();
}

::testing::AssertionResult MatchesGolden(const TBitmap& actual, const std::string& name) {
  const std::string golden_path =
      std::string(VELMORA_SOURCE_DIR) + "/tests/golden/" + name + ".ppm";
  const char* update = std::getenv("VELMORA_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    SaveImage(actual, golden_path);
    return ::testing::AssertionSuccess() << "golden rewritten";
  }
  TBitmap expected;
  try {
    expected = ReadPpm(golden_path);
  } catch (const EVelmoraError& e) {
    return ::testing::AssertionFailure()
           << "cannot read golden " << golden_path << ": " << e.Message()
           << " (run with VELMORA_UPDATE_GOLDEN=1 to create it)";
  }
  const std::string out = TestOutputDir() + "/" + name;
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
    SaveImage(actual, out + ".actual.ppm");
    return ::testing::AssertionFailure()
           << name << ": size " << actual.Width() << "x" << actual.Height() << ", golden "
           << expected.Width() << "x" << expected.Height();
  }
  TBitmap diff = actual;
  int differing = 0;
  std::ostringstream first;
  for (int y = 0; y < actual.Height(); ++y) {
    for (int x = 0; x < actual.Width(); ++x) {
      const TColor a = actual.Pixel(x, y);
      const TColor e = expected.Pixel(x, y);
      if (a == e) {
        // Half the mean brightness plus 128 keeps equal pixels pale, so the red ones stand out:
        // black gives 0 + 128 = 128, white 765 / 6 + 128 = 255, which still fits a byte.
        const auto grey =
            static_cast<std::uint8_t>((GetRValue(a) + GetGValue(a) + GetBValue(a)) / 6 + 128);
        diff.SetPixel(x, y, RGBColor(grey, grey, grey));
        continue;
      }
      diff.SetPixel(x, y, RGBColor(255, 0, 0));
      // Counts all differences but lists ten. The stream stays in hex after an entry, so the
      // coordinates must switch it back to decimal.
      if (differing++ < 10) {
        first << std::hex << "\n  (" << std::dec << x << ", " << y << "): actual 0x" << std::hex
              << a << ", golden 0x" << e;
      }
    }
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  SaveImage(actual, out + ".actual.ppm");
  SaveImage(diff, out + ".diff.ppm");
  return ::testing::AssertionFailure()
         << name << ": " << std::dec << differing << " pixels differ; first:" << first.str()
         << "\n  see " << out << ".diff.ppm";
}

}  // namespace velmora::testing
