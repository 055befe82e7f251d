// velmora-face takes its background picture the way the clock does: "aquarius.bmp"
// from the current directory, or --picture FILE; a picture that will not load gives
// the error box's text on standard error, no output file and exit status 2.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifdef VELMORA_FACE_TOOL

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  int status = -1;
  std::string err;
};

ToolRun Face(const fs::path& cwd, const std::string& args) {
  const fs::path err = cwd / "face.stderr";
  const std::string cmd =
      "cd '" + cwd.string() + "' && '" VELMORA_FACE_TOOL "' " + args + " 2>'" + err.string() + "'";
  const int raw = std::system(cmd.c_str());
  ToolRun r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(err);
  std::ostringstream text;
  text << in.rdbuf();
  r.err = text.str();
  return r;
}

class FaceTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: ctest runs the tests side by side.
    dir_ = fs::path(VELMORA_TEST_OUTPUT_DIR) / "face_tool" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  fs::path dir_;
};

TEST_F(FaceTool, PictureThatWillNotLoadGivesTheBoxTextNoFileAndStatus2) {
  std::ofstream(dir_ / "notes.bmp") << "a text file, no picture at all\n";
  const struct {
    std::string args;
    std::string err;
  } cases[] = {
      {"--out out.ppm",  // no --picture: aquarius.bmp from the current directory
       "Cannot open file \"" + (dir_ / "aquarius.bmp").string() +
           "\". No such file or directory.\n"},
      {"--picture missing.bmp --out out.ppm", "Cannot open file \"" +
                                                  (dir_ / "missing.bmp").string() +
                                                  "\". No such file or directory.\n"},
      {"--picture notes.bmp --out out.ppm", "Bitmap image is not valid.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = Face(dir_, c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(fs::exists(dir_ / "out.ppm"));
  }
}

TEST_F(FaceTool, DefaultPictureComesFromTheCurrentDirectory) {
  const fs::path picture = fs::path(VELMORA_SOURCE_DIR) / "resources" / "aquarius.bmp";
  fs::copy_file(picture, dir_ / "aquarius.bmp");
  ToolRun r = Face(dir_, "--time 10:10:30 --out default.ppm");
  EXPECT_EQ(r.status, 0) << r.err;
  r = Face(dir_, "--time 10:10:30 --picture '" + picture.string() + "' --out given.ppm");
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(dir_ / "default.ppm"));
  EXPECT_GT(fs::file_size(dir_ / "default.ppm"), 0u);
  std::ifstream a(dir_ / "default.ppm", std::ios::binary), b(dir_ / "given.ppm", std::ios::binary);
  std::ostringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
}

}  // namespace
}  // namespace velmora

#endif
