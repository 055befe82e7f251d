// The folder of bad bitmap files: each must fail with the text listed beside it and
// leave the picture it was loaded into as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/bitmap.h"
#include "core/error.h"
#include "platform/file_read.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;

// The table writes a line break inside a text as \r and \n.
std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'r' || text[i + 1] == 'n')) {
      out += text[++i] == 'r' ? '\r' : '\n';
    } else {
      out += text[i];
    }
  }
  return out;
}

TEST(BmpBadFiles, EachFailsWithItsTextAndLeavesThePicture) {
  const fs::path dir = fs::path(VELMORA_SOURCE_DIR) / "tests" / "data" / "bmp" / "bad";
  std::map<std::string, std::string> expected;
  std::ifstream table(dir / "expected.tsv");
  std::string line;
  std::getline(table, line);
  while (std::getline(table, line)) {
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    expected[line.substr(0, tab)] = Unescape(line.substr(tab + 1));
  }
  ASSERT_GT(expected.size(), 20u);

  TBitmap before(3, 2);
  before.SetPixel(2, 1, RGBColor(1, 2, 3));
  std::size_t seen = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".bmp") continue;
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    ASSERT_TRUE(expected.count(name)) << "not listed in expected.tsv";
    ++seen;
    TBitmap pic = before;
    try {
      LoadPictureFile(entry.path().string(), pic);
      ADD_FAILURE() << "loaded";
    } catch (const EVelmoraError& e) {
      EXPECT_EQ(e.Message(), expected[name]);
    }
    EXPECT_EQ(pic, before);
  }
  EXPECT_EQ(seen, expected.size());
}

}  // namespace
}  // namespace velmora
