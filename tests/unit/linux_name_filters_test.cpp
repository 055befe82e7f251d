// The Linux picture dialog's list of file types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/name_filters.h"
#include "shell/Unit1.h"

namespace velmora::qt {
namespace {

// Input is name and pattern pairs split by "|". In "Text|*.txt; *.log|Orphan" the semicolon and
// its blank become one space and the unpaired name is dropped. An empty name is replaced by the
// pattern, an empty pattern by "*".
TEST(QtNameFilters, PatternsMoveIntoTheParenthesesQtReads) {
  const struct {
    std::string filter;
    std::vector<std::string> expected;
  } kCases[] = {
      {OpenPictureFilter,
       {"All (*.bmp *.ico *.emf *.wmf)", "Bitmaps (*.bmp)", "Icons (*.ico)",
        "Enhanced Metafiles (*.emf)", "Metafiles (*.wmf)"}},
      {"Text|*.txt", {"Text (*.txt)"}},
      {"Text|*.txt; *.log|Orphan", {"Text (*.txt *.log)"}},  // a name with no pattern
      {"|*.bmp", {"*.bmp (*.bmp)"}},
      {"Anything|", {"Anything (*)"}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.filter);
    EXPECT_EQ(QtNameFilters(c.filter), c.expected);
  }
}

}  // namespace
}  // namespace velmora::qt
