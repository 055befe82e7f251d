// velmora-face takes its background picture the way the clock does: "aquarius.bmp"
// from the current directory, or --picture FILE; a picture that will not load gives
// the error box's text on standard error, no output file and exit status 2. Command
// line mistakes exit 64, an output that cannot be written 1.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "clock/face.h"
#include "core/datetime.h"
#include "core/image_io.h"
#include "shell/Unit1.h"
#include "tests/support/fake_platform.h"
#include "tests/support/image_files.h"
#include "tests/support/test_folder.h"

#ifdef VELMORA_FACE_TOOL

namespace velmora {
namespace {

namespace fs = std::filesystem;

struct ToolRun {
  // Stays outside the range of real exit statuses, 0 to 255, so a run that never exited normally
  // cannot pass for one the tests expect.
  int status = -1;
  std::string out;
  std::string err;
};

// A file that cannot be opened reads as an empty string, not as an error.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs the tool through the shell and collects its status and both output streams. The folder is
// changed inside the shell, so the test process keeps its own current directory. Both capture
// files are truncated when the tool starts, so one test can call this repeatedly without seeing
// the text of an earlier run.
ToolRun Face(const fs::path& cwd, const std::string& args) {
  const fs::path out = cwd / "face.stdout";
  const fs::path err = cwd / "face.stderr";
  // The tool's path is a string literal joined to its neighbours by the preprocessor macro. The
  // arguments go in unquoted so that the shell splits them into words; a caller passing a path
  // puts its own quotes round it.
  const std::string cmd = "cd '" + cwd.string() + "' && '" VELMORA_FACE_TOOL "' " + args + " >'" +
                          out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(cmd.c_str());
  ToolRun r;
  // std::system returns a wait status, not an exit code, so it has to be unpacked. A tool killed
  // by a signal usually shows up as 128 plus the signal number, because the shell reports it that
  // way.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadText(out);
  r.err = ReadText(err);
  return r;
}

// The line that ends the error text of each usage mistake; the tests compare it exactly, line
// break included.
constexpr const char* kHint = "usage: velmora-face [OPTION]... --out FILE (--help lists them)\n";

// Gives each test a folder that serves as the tool's current directory and holds its input, output
// and captured text. The base class needs the leading colons because plain testing means
// velmora::testing here.
class FaceTool : public ::testing::Test {
 protected:
  // The first TestFolder call in a test empties the folder, so a file left by an earlier failed
  // run cannot upset the checks that no output exists.
  void SetUp() override { dir_ = testing::TestFolder(); }
  fs::path dir_;
};

TEST_F(FaceTool, PictureThatWillNotLoadGivesTheBoxTextNoFileAndStatus2) {
  std::ofstream(dir_ / "notes.bmp") << "a text file, no picture at all\n";
  // The expected texts hold the full path although the tool is given a bare name or none, so it
  // must resolve the name against its current directory before reporting. A file that opens but is
  // no bitmap is reported without a path.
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
  // Both runs fix the time: the default is the time now, and hands in different places would make
  // the two files differ.
  ToolRun r = Face(dir_, "--time 10:10:30 --out default.ppm");
  EXPECT_EQ(r.status, 0) << r.err;
  r = Face(dir_, "--time 10:10:30 --picture '" + picture.string() + "' --out given.ppm");
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_TRUE(fs::exists(dir_ / "default.ppm"));
  // Rules out two empty outputs comparing equal below. The ASSERT before it is needed because
  // file_size throws on a missing file.
  EXPECT_GT(fs::file_size(dir_ / "default.ppm"), 0u);
  std::ifstream a(dir_ / "default.ppm", std::ios::binary), b(dir_ / "given.ppm", std::ios::binary);
  std::ostringstream sa, sb;
  sa << a.rdbuf();
  sb << b.rdbuf();
  EXPECT_EQ(sa.str(), sb.str());
}

// The tool writes what the clock window shows: the same composition, at each scale, with
// the colour and picture chosen (--scale sizes the face as the systems size the window).
TEST_F(FaceTool, WritesTheFaceTheClockWindowShows) {
  const fs::path picture = fs::path(VELMORA_SOURCE_DIR) / "resources" / "aquarius.bmp";
  // The last two numbers of each size are the face: 123 x 117 times 1.5 is 184.5 x 175.5, rounded
  // up to 185 x 176. The first two do not grow in step with the scale: they exceed the face by 6
  // and 22 at 1, by 6 and 25 at 1.5, and by 8 and 30 at 2.
  const struct {
    const char* scale;
    double factor;
    TFormSize size;
  } kCases[] = {{"1", 1.0, {129, 139, 123, 117}},
                {"1.5", 1.5, {191, 201, 185, 176}},
                {"2", 2.0, {254, 264, 246, 234}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.scale);
    const std::string out = std::string("s") + c.scale + ".ppm";
    const ToolRun r = Face(dir_, std::string("--time 10:10:30 --color C01020 --scale ") + c.scale +
                                     " --picture '" + picture.string() + "' --out " + out);
    // Stops here on failure, since ReadPpm would throw on an output that was not written.
    ASSERT_EQ(r.status, 0) << r.err;

    // Builds the reference with the same time, scale, colour and picture as the command line. The
    // platform is filled in before the form is constructed on it.
    testing::FakePlatform fake;
    fake.Title = ApplicationTitleText;
    fake.Now = EncodeTime(10, 10, 30);
    fake.Scale = c.factor;
    fake.Size = c.size;
    TForm1 form(fake, fake.Clock(), picture.string());
    form.CreateForm();
    // The same colour as C01020 above, red first. It is set before the menu command that asks for
    // it, and the command comes before Show, so the window is first shown with the chosen colour.
    fake.ColorAnswer = RGBColor(0xC0, 0x10, 0x20);
    form.OnMenuCommand(0);  // the hand colour
    form.Show();
    EXPECT_EQ(testing::ReadPpm((dir_ / out).string()), fake.LastFrame);
  }
}

// Reads the bytes unchanged for comparing pictures. A missing file gives an empty string, so two
// missing files would compare equal.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A bitmap file: 40-byte header, the given colour table, the given pixel data.
void WriteBmp(const fs::path& path, int width, int height, int bits, int compression,
              const std::string& table, const std::string& data, std::uintmax_t length = 0) {
  std::string f = "BM";
  // Appends the low byte first, as bitmap headers need: put(40, 4) gives the bytes 40, 0, 0, 0.
  const auto put = [&f](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) f.push_back(static_cast<char>(v >> (8 * i)));
  };
  put(0, 4);
  put(0, 4);
  // Where the pixel data starts: 14 bytes of file header, 40 of bitmap header, then the table. One
  // four-byte colour entry makes it 58.
  put(static_cast<std::uint32_t>(54 + table.size()), 4);
  put(40, 4);
  put(static_cast<std::uint32_t>(width), 4);
  put(static_cast<std::uint32_t>(height), 4);
  put(1, 2);
  put(static_cast<std::uint32_t>(bits), 2);
  put(static_cast<std::uint32_t>(compression), 4);
  // Five zero fields complete the header: 4 + 4 + 4 + 2 + 2 + 4 + 20 = 40 bytes.
  for (int i = 0; i < 5; ++i) put(0, 4);
  { std::ofstream(path, std::ios::binary) << f << table << data; }
  // Growing a file this way fills it with zeros without writing them. The run-length file goes
  // from 58 + 2 = 60 bytes to 1080. It must come after the write, which would otherwise truncate
  // the file again.
  if (length != 0) fs::resize_file(path, length);
}

// The tool opens its picture as the clock does: a FIFO named aquarius.bmp is refused at
// once (nothing waits for a writer), and files claiming huge pictures draw the same
// face as a one-pixel picture of the colour their corner holds.
TEST_F(FaceTool, HostilePicturesAreRefusedAtOnceOrDrawTheirCorner) {
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a tool that waited would hang the test instead of failing it.
  ASSERT_EQ(mkfifo((dir_ / "aquarius.bmp").c_str(), 0600), 0);
  ToolRun r = Face(dir_, "--out fifo.ppm");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err,
            "Cannot open file \"" + (dir_ / "aquarius.bmp").string() + "\". Illegal seek.\n");
  EXPECT_FALSE(fs::exists(dir_ / "fifo.ppm"));

  // The length is given because the text begins with a zero byte; without it the string would be
  // empty.
  const std::string red = std::string("\0\0\xff\0", 4);  // entry 0: blue, green, red, 0
  // About 1 KiB: 16384 x 16384 pixels and a single end-of-bitmap code.
  WriteBmp(dir_ / "huge-rle.bmp", 16384, 16384, 8, 1, red, std::string("\0\1", 2), 1080);
  // One pixel of index 0; the row takes four bytes because bitmap rows are padded to a multiple of
  // four.
  WriteBmp(dir_ / "red.bmp", 1, 1, 8, 0, red, std::string(4, '\0'));
  // 2 GiB, nearly all of it a hole: black.
  WriteBmp(dir_ / "sparse.bmp", 23170, 11585, 32, 0, "", "", std::uintmax_t{2} << 30);
  // Three zero bytes of colour and one of padding. The sparse file it is compared with claims
  // 23170 x 11585 x 4 = 1,073,697,800 bytes of pixels, all of them within its 2 GiB of zeros.
  WriteBmp(dir_ / "black.bmp", 1, 1, 24, 0, "", std::string(4, '\0'));
  for (const char* name : {"huge-rle", "red", "sparse", "black"}) {
    SCOPED_TRACE(name);
    r = Face(dir_,
             std::string("--time 10:10:30 --picture ") + name + ".bmp --out " + name + ".ppm");
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_EQ(Slurp(dir_ / "huge-rle.ppm"), Slurp(dir_ / "red.ppm"));
  EXPECT_EQ(Slurp(dir_ / "sparse.ppm"), Slurp(dir_ / "black.ppm"));
  // Without this the two comparisons above would also hold if the tool ignored its picture, or if
  // no output existed at all.
  EXPECT_NE(Slurp(dir_ / "red.ppm"), Slurp(dir_ / "black.ppm"));
  // Removed here because a failed test keeps its folder, and this file claims 2 GiB. The checks
  // since it was made are all EXPECTs, so this line is reached even when they fail.
  fs::remove(dir_ / "sparse.bmp");
}

// Every mistake on the command line names what was wanted, exits 64 and writes nothing.
TEST_F(FaceTool, UsageErrorsSayWhatWasWantedAndExit64) {
  const char* time_wanted = "wants HH:MM:SS with hours 0-23 and minutes and seconds 0-59";
  // Besides values just past a limit and trailing characters, the table fixes what counts as a
  // missing value: an option followed by another option, as in "--time --out", lacks its value,
  // while "-1:10:10" is taken as a value and refused as a bad time.
  const struct {
    std::string args;
    std::string first_line;
  } cases[] = {
      {"--time 24:00:00 --out o.ppm", std::string("--time ") + time_wanted + ", not \"24:00:00\""},
      {"--time 10:60:00 --out o.ppm", std::string("--time ") + time_wanted + ", not \"10:60:00\""},
      {"--time 10:10:60 --out o.ppm", std::string("--time ") + time_wanted + ", not \"10:10:60\""},
      {"--time 10:10 --out o.ppm", std::string("--time ") + time_wanted + ", not \"10:10\""},
      {"--time -1:10:10 --out o.ppm", std::string("--time ") + time_wanted + ", not \"-1:10:10\""},
      {"--time 10:10:30x --out o.ppm",
       std::string("--time ") + time_wanted + ", not \"10:10:30x\""},
      {"--out o.ppm --time",
       "--time needs a value: HH:MM:SS with hours 0-23 and minutes and "
       "seconds 0-59"},
      {"--time --out o.ppm",
       "--time needs a value: HH:MM:SS with hours 0-23 and minutes and "
       "seconds 0-59"},
      {"--color red --out o.ppm", "--color wants RRGGBB, six hex digits, not \"red\""},
      {"--color 12345G --out o.ppm", "--color wants RRGGBB, six hex digits, not \"12345G\""},
      {"--out o.ppm --color", "--color needs a value: RRGGBB, six hex digits"},
      {"--size 0x10 --out o.ppm", "--size wants WxH, each 1 to 4096 pixels, not \"0x10\""},
      {"--size 5000x10 --out o.ppm", "--size wants WxH, each 1 to 4096 pixels, not \"5000x10\""},
      {"--size 123,117 --out o.ppm", "--size wants WxH, each 1 to 4096 pixels, not \"123,117\""},
      {"--size 12x12x --out o.ppm", "--size wants WxH, each 1 to 4096 pixels, not \"12x12x\""},
      {"--out o.ppm --size", "--size needs a value: WxH, each 1 to 4096 pixels"},
      {"--scale 0.4 --out o.ppm",
       "--scale wants a decimal number from 0.5 to 8, such as 1.5, not \"0.4\""},
      {"--scale 1e1 --out o.ppm",
       "--scale wants a decimal number from 0.5 to 8, such as 1.5, not \"1e1\""},
      {"--scale 1.5. --out o.ppm",
       "--scale wants a decimal number from 0.5 to 8, such as 1.5, not \"1.5.\""},
      {"--scale nan --out o.ppm",
       "--scale wants a decimal number from 0.5 to 8, such as 1.5, not \"nan\""},
      {"--out o.ppm --scale", "--scale needs a value: a decimal number from 0.5 to 8, such as 1.5"},
      {"--out o.ppm --picture", "--picture needs a value: a Windows bitmap file"},
      {"--out", "--out needs a value: a file name ending in .ppm or .bmp"},
      {"--out o.png", "--out wants a file name ending in .ppm or .bmp, not \"o.png\""},
      {"--time 10:10:30", "--out is required: a file name ending in .ppm or .bmp"},
      {"--frobnicate --out o.ppm", "unknown option \"--frobnicate\""},
      {"o.ppm", "unexpected argument \"o.ppm\" (the output goes after --out)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun r = Face(dir_, c.args);
    EXPECT_EQ(r.status, 64);
    // The whole of standard error is compared, so a second complaint or a different order would
    // fail.
    EXPECT_EQ(r.err, "velmora-face: " + c.first_line + "\n" + kHint);
    EXPECT_FALSE(fs::exists(dir_ / "o.ppm"));
  }
}

// An output that cannot be written gives the system's reason under the tool's name,
// exit status 1, and leaves no file behind.
TEST_F(FaceTool, UnwritableOutputGivesTheSystemsReasonAndStatus1) {
  // The picture has to load, or the tool would exit 2 before trying to write. The same file serves
  // below as a path component that is not a directory.
  fs::copy_file(fs::path(VELMORA_SOURCE_DIR) / "resources" / "aquarius.bmp", dir_ / "aquarius.bmp");
  // The folder's name ends in .ppm, so it passes the check of the ending and fails at the write.
  fs::create_directory(dir_ / "folder.ppm");
  const struct {
    std::string out;
    std::string reason;
  } cases[] = {
      {"missing/face.ppm", "No such file or directory"},
      {"aquarius.bmp/face.ppm", "Not a directory"},
      {"folder.ppm", "Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out);
    const ToolRun r = Face(dir_, "--time 10:10:30 --out " + c.out);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "velmora-face: cannot write \"" + c.out + "\": " + c.reason + "\n");
  }
  // The folder is empty, so a clean-up that called remove() on the output name would delete it.
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.ppm"));
}

TEST_F(FaceTool, HelpListsEveryOptionWithItsDefaultAndVersionPrintsOne) {
  ToolRun r = Face(dir_, "--help");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const char* option : {"--out FILE", "--time HH:MM:SS", "--color RRGGBB", "--scale S",
                             "--size WxH", "--picture FILE", "--no-hands", "--help", "--version"}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option;
  }
  // Some of these texts have no closing bracket because they are matched as the start of a longer
  // remark.
  for (const char* default_value :
       {"(default: the time now)", "(default: 000000, black)", "(default: 123x117",
        "(dots per inch / 96; default: 1)", "(default: aquarius.bmp",
        "(default: the hands are drawn)", "Exit status: 0"}) {
    EXPECT_NE(r.out.find(default_value), std::string::npos) << default_value;
  }
  r = Face(dir_, "--version");
  EXPECT_EQ(r.status, 0);
  // regex_match must cover the whole output: "velmora-face 1.2.3" and one line break pass, while
  // two numbers or a second line do not.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("velmora-face [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << r.out;
}

}  // namespace
}  // namespace velmora

#endif
