// velmora-face: writes the clock's composed client area to an image file, so the
// face can be looked at and compared without a window.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

#include "clock/face.h"
#include "core/datetime.h"
#include "core/error.h"
#include "core/image_io.h"

namespace {

using namespace velmora;

constexpr std::string_view kUsage =
    "usage: velmora-face [--time HH:MM:SS] [--color RRGGBB] [--size WxH] [--no-hands]\n"
    "                    [--picture FILE] --out FILE.ppm|FILE.bmp\n";

struct Options {
  TDateTime time = -1;
  TColor color = clBlack;
  int width = DesignClientWidth;
  int height = DesignClientHeight;
  bool hands = true;
  std::string picture = "aquarius.bmp";  // like the clock: from the current directory
  std::string out;
};

bool ParseTime(const std::string& s, TDateTime& out) {
  unsigned h = 0, m = 0, sec = 0;
  char c1 = 0, c2 = 0;
  if (std::sscanf(s.c_str(), "%2u%c%2u%c%2u", &h, &c1, &m, &c2, &sec) != 5) return false;
  if (c1 != ':' || c2 != ':' || h > 23 || m > 59 || sec > 59) return false;
  out = EncodeTime(h, m, sec);
  return true;
}

bool ParseColor(const std::string& s, TColor& out) {
  if (s.size() != 6 || s.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  const auto rgb = static_cast<std::uint32_t>(std::stoul(s, nullptr, 16));
  out = RGBColor(static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                 static_cast<std::uint8_t>(rgb));
  return true;
}

bool ParseSize(const std::string& s, int& w, int& h) {
  char x = 0;
  if (std::sscanf(s.c_str(), "%d%c%d", &w, &x, &h) != 3 || x != 'x') return false;
  return w > 0 && h > 0 && w <= 4096 && h <= 4096;
}

int Fail(const std::string& message) {
  std::cerr << "velmora-face: " << message << "\n" << kUsage;
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& v) {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--time") {
      if (!value(v) || !ParseTime(v, opt.time)) return Fail("bad --time");
    } else if (arg == "--color") {
      if (!value(v) || !ParseColor(v, opt.color)) return Fail("bad --color");
    } else if (arg == "--size") {
      if (!value(v) || !ParseSize(v, opt.width, opt.height)) return Fail("bad --size");
    } else if (arg == "--picture") {
      if (!value(opt.picture)) return Fail("bad --picture");
    } else if (arg == "--no-hands") {
      opt.hands = false;
    } else if (arg == "--out") {
      if (!value(opt.out)) return Fail("bad --out");
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    } else {
      return Fail("unknown option " + arg);
    }
  }
  if (opt.out.empty()) return Fail("--out is required");

  const TDateTime at = opt.time >= 0 ? opt.time : Time();
  ClockFace face([at] { return at; }, opt.width, opt.height);
  face.HandColor = opt.color;
  try {
    face.BackBitmap.LoadFromFile(opt.picture);
  } catch (const EVelmoraError& e) {
    // What the clock's error box would say; no file is written.
    std::cerr << ErrorBoxText(e.Message()) << "\n";
    return 2;
  }
  try {
    face.DrawDial();
    TBitmap out = face.Image1();
    if (opt.hands) face.PaintFace(out);
    SaveImage(out, opt.out);
  } catch (const EVelmoraError& e) {
    std::cerr << ErrorBoxText(e.Message()) << "\n";
    return 1;
  }
  return 0;
}
