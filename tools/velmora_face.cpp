// velmora-face: writes the clock's composed client area to an image file, so the
// face can be looked at and compared without a window.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "clock/face.h"
#include "clock/geometry.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/image_io.h"
#include "platform/file_read.h"
#include "platform/local_time.h"
#include "tools/write_file.h"

#ifndef VELMORA_VERSION
// Stands in when the build does not define the version, so --version still prints a line.
#define VELMORA_VERSION "unknown"
#endif

namespace {

using namespace velmora;

constexpr std::string_view kTool = "velmora-face";
// Bounds each side given with --size. The default size is not checked against it, but at the top
// scale of 8 it comes to only about 984 by 936.
constexpr int kMaxSide = 4096;

// Exit statuses, as --help states them.
constexpr int kExitOk = 0;
constexpr int kExitCannotWrite = 1;
constexpr int kExitPictureNotLoaded = 2;
constexpr int kExitUsage = 64;  // EX_USAGE

// Goes to standard output on --help, while the shorter kHint follows each usage error on standard
// error. The ranges and defaults are repeated here as plain text, so a change in the parsers or in
// Options has to be made here too.
constexpr std::string_view kHelp =
    "usage: velmora-face [OPTION]... --out FILE\n"
    "Writes the clock's face, as the clock window composes it, to an image file.\n"
    "\n"
    "  --out FILE       where to write; a name ending in .ppm (binary PPM) or .bmp\n"
    "                   (24-bit Windows bitmap) (required)\n"
    "  --time HH:MM:SS  the time the hands show: hours 0-23, minutes and seconds 0-59\n"
    "                   (default: the time now)\n"
    "  --color RRGGBB   the hands' colour as six hex digits (default: 000000, black)\n"
    "  --scale S        the display scale, 0.5 to 8 (dots per inch / 96; default: 1):\n"
    "                   every length and the picture's pixels grow by S\n"
    "  --size WxH       the client area in device pixels, each 1 to 4096\n"
    "                   (default: 123x117, times the scale as the systems round it)\n"
    "  --picture FILE   the background picture, a Windows bitmap (default: aquarius.bmp\n"
    "                   in the current directory, as the clock reads it)\n"
    "  --no-hands       the dial alone (default: the hands are drawn)\n"
    "  --help           show this help and exit\n"
    "  --version        print the version and exit\n"
    "\n"
    "Exit status: 0 the file was written; 1 it could not be drawn or written (the\n"
    "reason on standard error); 2 the picture did not load (the clock's error text on\n"
    "standard error, no file written); 64 a usage error.\n";

constexpr std::string_view kHint =
    "usage: velmora-face [OPTION]... --out FILE (--help lists them)\n";

// These phrases complete two messages, "needs a value: ..." and "wants ..., not ...", so each must
// read as a noun phrase in both.
constexpr std::string_view kTimeWanted = "HH:MM:SS with hours 0-23 and minutes and seconds 0-59";
constexpr std::string_view kColorWanted = "RRGGBB, six hex digits";
constexpr std::string_view kSizeWanted = "WxH, each 1 to 4096 pixels";
constexpr std::string_view kScaleWanted = "a decimal number from 0.5 to 8, such as 1.5";
constexpr std::string_view kOutWanted = "a file name ending in .ppm or .bmp";

// What the command line asked for. An empty time means now, an empty width or height means the
// scaled design size, and an empty out means --out was not given.
struct Options {
  std::optional<TDateTime> time;
  TColor color = clBlack;
  std::optional<int> width;
  std::optional<int> height;
  double scale = 1.0;
  bool hands = true;
  std::string picture = "aquarius.bmp";  // like the clock: from the current directory
  std::string out;
};

// A run of decimal digits, nothing else; at most `max_digits` of them.
std::optional<int> Digits(std::string_view s, std::size_t max_digits) {
  // The length limit also keeps v from overflowing: callers pass 2 or 4, so the largest result is
  // 9999.
  if (s.empty() || s.size() > max_digits) return std::nullopt;
  int v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

std::optional<TDateTime> ParseTime(std::string_view s) {
  const std::size_t c1 = s.find(':');
  // With no first colon, c2 takes over npos from c1, so the single test below covers both a
  // missing first and a missing second colon.
  const std::size_t c2 = c1 == std::string_view::npos ? c1 : s.find(':', c1 + 1);
  if (c2 == std::string_view::npos) return std::nullopt;
  const auto h = Digits(s.substr(0, c1), 2);
  const auto m = Digits(s.substr(c1 + 1, c2 - c1 - 1), 2);
  // The last field runs to the end of the text, so a third colon lands in it and Digits refuses
  // it. One digit is enough for a field: 9:5:07 is accepted.
  const auto sec = Digits(s.substr(c2 + 1), 2);
  if (!h || !m || !sec || *h > 23 || *m > 59 || *sec > 59) return std::nullopt;
  return EncodeTime(static_cast<unsigned>(*h), static_cast<unsigned>(*m),
                    static_cast<unsigned>(*sec));
}

std::optional<TColor> ParseColor(std::string_view s) {
  // Checking length and digits first means std::stoul below cannot throw, and keeps out the signs,
  // spaces and 0x prefix it would otherwise accept.
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto rgb = static_cast<std::uint32_t>(std::stoul(std::string(s), nullptr, 16));
  // Each cast keeps only the low byte. For 336600, the shift by 16 gives 0x33, the shift by 8
  // gives 0x3366 and is cut to 0x66, and the last is 0x00.
  return RGBColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                  static_cast<std::uint8_t>(rgb));
}

// Digits with at most one decimal point, nothing else: no sign, exponent or "inf".
std::optional<double> ParseScale(std::string_view s) {
  // find and rfind agree when there is one point or none, so 2 and 1.5 pass while 1.5.2 does not.
  // A point must have digits on both sides, which refuses .5 and 1. as well.
  if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789.") != std::string_view::npos ||
      s.find('.') != s.rfind('.') || s.front() == '.' || s.back() == '.') {
    return std::nullopt;
  }
  const double v = std::strtod(std::string(s).c_str(), nullptr);
  if (!(v >= 0.5 && v <= 8.0)) return std::nullopt;
  return v;
}

// Sets w and h only once both parts have passed, so a refused size leaves them as they were. The
// split is at the first lower-case x; in 10x20x30 the second part is 20x30, which Digits refuses.
bool ParseSize(std::string_view s, std::optional<int>& w, std::optional<int>& h) {
  const std::size_t x = s.find('x');
  if (x == std::string_view::npos) return false;
  const auto pw = Digits(s.substr(0, x), 4);
  const auto ph = Digits(s.substr(x + 1), 4);
  if (!pw || !ph || *pw < 1 || *ph < 1 || *pw > kMaxSide || *ph > kMaxSide) return false;
  w = *pw;
  h = *ph;
  return true;
}

// The length test comes first because the unsigned subtraction would wrap for a short s. Case
// matters: a name ending in .PPM does not match .ppm.
bool EndsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Returns the exit status, so main can report and leave in one return statement.
int UsageError(const std::string& message) {
  std::cerr << kTool << ": " << message << "\n" << kHint;
  return kExitUsage;
}

std::string Quoted(std::string_view s) {
  return "\"" + std::string(s) + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  // The clock's own words for memory it cannot have.
  UseSystemOutOfMemoryReason();
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // The option's value, or nothing when the next word is missing or another option.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= argc || std::string_view(argv[i + 1]).starts_with("--")) return std::nullopt;
      return std::string(argv[++i]);
    };
    auto missing = [&](std::string_view wanted) {
      return UsageError(arg + " needs a value: " + std::string(wanted));
    };
    auto bad = [&](std::string_view wanted, const std::string& got) {
      return UsageError(arg + " wants " + std::string(wanted) + ", not " + Quoted(got));
    };
    if (arg == "--time") {
      const auto v = value();
      if (!v) return missing(kTimeWanted);
      opt.time = ParseTime(*v);
      if (!opt.time) return bad(kTimeWanted, *v);
    } else if (arg == "--color") {
      const auto v = value();
      if (!v) return missing(kColorWanted);
      const auto c = ParseColor(*v);
      if (!c) return bad(kColorWanted, *v);
      opt.color = *c;
    } else if (arg == "--size") {
      const auto v = value();
      if (!v) return missing(kSizeWanted);
      if (!ParseSize(*v, opt.width, opt.height)) return bad(kSizeWanted, *v);
    } else if (arg == "--scale") {
      const auto v = value();
      if (!v) return missing(kScaleWanted);
      const auto sc = ParseScale(*v);
      if (!sc) return bad(kScaleWanted, *v);
      opt.scale = *sc;
    } else if (arg == "--picture") {
      const auto v = value();
      if (!v || v->empty()) return missing("a Windows bitmap file");
      opt.picture = *v;
    } else if (arg == "--out") {
      const auto v = value();
      if (!v) return missing(kOutWanted);
      if (!EndsWith(*v, ".ppm") && !EndsWith(*v, ".bmp")) return bad(kOutWanted, *v);
      opt.out = *v;
    } else if (arg == "--no-hands") {
      opt.hands = false;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kHelp;
      return kExitOk;
    } else if (arg == "--version") {
      std::cout << kTool << " " << VELMORA_VERSION << "\n";
      return kExitOk;
    } else if (arg.starts_with("-")) {
      return UsageError("unknown option " + Quoted(arg));
    } else {
      return UsageError("unexpected argument " + Quoted(arg) + " (the output goes after --out)");
    }
  }
  if (opt.out.empty()) return UsageError("--out is required: " + std::string(kOutWanted));

  const TDateTime at = opt.time ? *opt.time : LocalTimeOfDay().Time;
  const int width = opt.width.value_or(DeviceExtent(DesignClientWidth, opt.scale));
  const int height = opt.height.value_or(DeviceExtent(DesignClientHeight, opt.scale));
  ClockFace face([at] { return at; }, width, height, opt.scale);
  face.HandColor = opt.color;
  try {
    TReadFile file(FullPathName(opt.picture));
    face.LoadBackBitmap(file);
  } catch (const EVelmoraError& e) {
    // What the clock's error box would say; no file is written.
    std::cerr << ErrorBoxText(e.Message()) << "\n";
    return kExitPictureNotLoaded;
  }
  std::vector<std::uint8_t> bytes;
  try {
    face.DrawDial();
    // The window's own composition: what the clock shows at that time is this file.
    const TComposed composed = face.Compose({width, height}, clWhite, opt.hands);
    bytes = EndsWith(opt.out, ".ppm") ? EncodePpm(composed.Surface) : EncodeBmp24(composed.Surface);
  } catch (const std::exception& e) {
    // Out of memory for a large --size, say: nothing is written.
    std::cerr << kTool << ": cannot draw the face: " << e.what() << "\n";
    return kExitCannotWrite;
  }
  return WriteToolOutput(kTool, opt.out, bytes) ? kExitOk : kExitCannotWrite;
}
