// velmora-make-icon: draws the application icon MAINICON with the clock's own canvas
// and geometry, and writes it as a Windows icon file holding one image per size, or
// one size as a PNG picture for desktops that take those.
//   velmora-make-icon resources/velmora.ico
//   velmora-make-icon --windows resources/velmora-windows.ico
//   velmora-make-icon --png 48 velmora-48.png
//   velmora-make-icon --wizard resources/installer/wizard.bmp
// The first holds every size the Linux panels and the installer take; the second only
// what velmora.exe needs, its large sizes PNG-compressed, as the exe carries it.
// The last is the installer's welcome and finish page picture: the icon drawn large on
// the face's own cream, in the 164 x 314 pixels those pages show.
// Each size is drawn for itself, not scaled from another: a filled face with a ring
// 1 or 2 pixels thick, and hands at ten past ten. The disc and its ring are opaque;
// just outside them the rim is smoothed by the share of each pixel that the same disc
// covers when drawn four times as large.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "clock/geometry.h"
#include "core/bitmap.h"
#include "core/byte_order.h"
#include "core/canvas.h"
#include "core/image_io.h"
#include "core/types.h"
#include "tools/write_file.h"

#ifdef VELMORA_HAVE_PNG
#include <png.h>
#endif

namespace {

using namespace velmora;

// What trays ask for at the usual display scales: Windows' small icon at 100-300 %
// (16, 20, 24, 28, 32, 40, 48), and the panels' 16, 22, 24, 32, 44 and 48 and their
// doubles.
constexpr int kIconSizes[] = {16, 20, 22, 24, 28, 32, 40, 44, 48, 64, 88, 96};
// What Windows asks of an exe: the small icon at 100-250 % (16, 20, 24, 32, 40), the
// large one (32, 48, 64), and Explorer's largest view (256). From 48 up the images are
// PNG-compressed (Windows and Wine read those alike): a 256-pixel bitmap alone would be
// 264 KiB of the exe. The sizes the tray draws stay bitmaps.
constexpr int kWindowsIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 256};
constexpr int kWindowsPngFrom = 48;
constexpr int kMinPngSize = 16;
constexpr int kMaxPngSize = 256;
constexpr int kExitUsage = 64;
constexpr int kExitCannotWrite = 1;

constexpr TColor kRingColor = RGBColor(51, 102, 0);
constexpr TColor kFaceColor = RGBColor(255, 250, 235);
constexpr TColor kHandColor = RGBColor(24, 24, 24);
// Marks the pixels nothing was drawn on; no drawing uses it.
constexpr TColor kGround = RGBColor(255, 0, 255);
constexpr int kOversample = 4;
// The installer's welcome and finish pages show a picture of this size at their left.
constexpr int kWizardWidth = 164;
constexpr int kWizardHeight = 314;
constexpr int kWizardClockSize = 128;
constexpr TColor kWizardGround = RGBColor(245, 240, 222);

// One icon image: colours and straight (not premultiplied) alpha, rows top-down.
struct TIconImage {
  int Size = 0;
  TBitmap Color;
  std::vector<std::uint8_t> Alpha;
  std::uint8_t AlphaAt(int x, int y) const {
    return Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(Size) +
                 static_cast<std::size_t>(x)];
  }
};

int RingWidth(int size) {
  return size < 24 ? 1 : size <= 48 ? 2 : size / 24;
}
int HandWidth(int size) {
  return size < 24 ? 1 : size < 48 ? 2 : size <= 64 ? 3 : size / 16;
}

void FillWith(TBitmap& b, TColor c) {
  TCanvas canvas(b);
  canvas.Brush.SetColor(c);
  canvas.FillRect(canvas.ClipRect());
}

TIconImage DrawIcon(int size) {
  TIconImage icon;
  icon.Size = size;
  icon.Color.SetSize(size, size);
  FillWith(icon.Color, kGround);
  TCanvas canvas(icon.Color);

  // The face: a disc of the ring's colour over the whole square, and the face's own
  // disc inside it. Not the ellipse's outline: at these sizes that leaves face pixels
  // touching the outside corner to corner, and the ring reads as broken.
  const int ring = RingWidth(size);
  canvas.Pen.SetWidth(1);
  canvas.Pen.Color = kRingColor;
  canvas.Brush.SetColor(kRingColor);
  canvas.Ellipse(0, 0, size, size);
  canvas.Pen.Color = kFaceColor;
  canvas.Brush.SetColor(kFaceColor);
  canvas.Ellipse(ring, ring, size - ring, size - ring);

  // From 32 pixels up there is room for marks at twelve, three, six and nine.
  const int centre = (size - 1) / 2;
  if (size >= 32) {
    const int dot = size / 24;
    const int inset = ring + 1 + dot;
    for (int degrees = 0; degrees < 360; degrees += 90) {
      const TPoint p = DialMarkCenter(centre, centre, degrees);
      // Pull the mark from the dial's radius in to just inside the ring.
      const int reach = size / 2 - inset - dot;
      const int mx = centre + (p.X - centre) * reach / DialRadius;
      const int my = centre + (p.Y - centre) * reach / DialRadius;
      canvas.Pen.Color = kRingColor;
      canvas.Brush.SetColor(kRingColor);
      canvas.Ellipse(mx - dot, my - dot, mx + dot + 1, my + dot + 1);
    }
  }

  // Hands at ten past ten, with the clock's own angles; no tails at this size.
  canvas.Pen.Color = kHandColor;
  canvas.Pen.SetWidth(HandWidth(size));
  const double minute_length = size * 0.4;
  const double hour_length = size * 0.27;
  const TPoint minute_tip = HandEndPoint(centre, centre, MinuteHandAngle(10), minute_length);
  const TPoint hour_tip = HandEndPoint(centre, centre, HourHandAngle(10, 10), hour_length);
  canvas.MoveTo(centre, centre);
  canvas.LineTo(minute_tip.X, minute_tip.Y);
  canvas.MoveTo(centre, centre);
  canvas.LineTo(hour_tip.X, hour_tip.Y);

  // What the disc covers at this size is opaque, the ring's every pixel included. Just
  // outside it, the rim is smoothed: alpha is the share of the pixel that the disc
  // covers when drawn four times as large, in the ring's colour.
  TBitmap large(size * kOversample, size * kOversample);
  FillWith(large, kGround);
  TCanvas large_canvas(large);
  large_canvas.Pen.Color = kFaceColor;
  large_canvas.Brush.SetColor(kFaceColor);
  large_canvas.Ellipse(0, 0, large.Width(), large.Height());
  icon.Alpha.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int alpha = 255;
      if (icon.Color.Pixel(x, y) == kGround) {
        int covered = 0;
        for (int sy = 0; sy < kOversample; ++sy)
          for (int sx = 0; sx < kOversample; ++sx)
            covered += large.Pixel(x * kOversample + sx, y * kOversample + sy) != kGround;
        alpha = (covered * 255 + kOversample * kOversample / 2) / (kOversample * kOversample);
        icon.Color.SetPixel(x, y, alpha > 0 ? kRingColor : kGround);
      }
      icon.Alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                 static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(alpha);
    }
  }
  return icon;
}

// One image inside an .ico: a BITMAPINFOHEADER whose height counts both masks
// (2 x size), the 32-bit colour rows bottom-up with alpha, and the 1-bit AND mask
// (1 = clear) that readers without alpha go by.
std::vector<std::uint8_t> EncodeIconImage(const TIconImage& icon) {
  const auto size = static_cast<std::uint32_t>(icon.Size);
  const std::uint32_t mask_row_bytes = ((size + 31) / 32) * 4;
  std::vector<std::uint8_t> out;
  Put32(out, 40);
  Put32(out, size);
  Put32(out, size * 2);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, 0);  // BI_RGB
  Put32(out, size * size * 4 + mask_row_bytes * size);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
  for (int y = icon.Size - 1; y >= 0; --y) {
    for (int x = 0; x < icon.Size; ++x) {
      const std::uint8_t a = icon.AlphaAt(x, y);
      const TColor c = icon.Color.Pixel(x, y);
      out.push_back(a != 0 ? GetBValue(c) : 0);
      out.push_back(a != 0 ? GetGValue(c) : 0);
      out.push_back(a != 0 ? GetRValue(c) : 0);
      out.push_back(a);
    }
  }
  for (int y = icon.Size - 1; y >= 0; --y) {
    std::vector<std::uint8_t> row(mask_row_bytes, 0);
    for (int x = 0; x < icon.Size; ++x) {
      if (icon.AlphaAt(x, y) == 0) {
        row[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), row.begin(), row.end());
  }
  return out;
}

// The icon directory, one entry per image, then the images in the same order. Each
// image is what EncodeIconImage makes, or a whole PNG file.
std::vector<std::uint8_t> EncodeIcon(const std::vector<TIconImage>& icons,
                                     const std::vector<std::vector<std::uint8_t>>& images) {
  std::vector<std::uint8_t> out;
  Put16(out, 0);  // reserved
  Put16(out, 1);  // type: icon
  Put16(out, static_cast<unsigned>(icons.size()));
  auto offset = static_cast<std::uint32_t>(6 + 16 * icons.size());
  for (std::size_t i = 0; i < icons.size(); ++i) {
    out.push_back(static_cast<std::uint8_t>(icons[i].Size & 0xFF));  // 0 means 256
    out.push_back(static_cast<std::uint8_t>(icons[i].Size & 0xFF));
    out.push_back(0);  // no palette
    out.push_back(0);  // reserved
    Put16(out, 1);     // planes
    Put16(out, 32);    // bits per pixel
    Put32(out, static_cast<std::uint32_t>(images[i].size()));
    Put32(out, offset);
    offset += static_cast<std::uint32_t>(images[i].size());
  }
  for (const auto& image : images) out.insert(out.end(), image.begin(), image.end());
  return out;
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  return WriteToolOutput("velmora-make-icon", path, bytes);
}

#ifdef VELMORA_HAVE_PNG
// Appends libpng's output to a byte vector, so the file is written in one place.
void AppendPng(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

bool EncodePng(const TIconImage& icon, std::vector<std::uint8_t>& out) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(icon.Size) *
                                 static_cast<std::size_t>(icon.Size) * 4);
  std::vector<png_bytep> row_pointers;
  for (int y = 0; y < icon.Size; ++y) {
    std::uint8_t* row =
        rows.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(icon.Size) * 4;
    row_pointers.push_back(row);
    for (int x = 0; x < icon.Size; ++x) {
      const std::uint8_t a = icon.AlphaAt(x, y);
      const TColor c = icon.Color.Pixel(x, y);
      std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
      p[0] = a != 0 ? GetRValue(c) : 0;
      p[1] = a != 0 ? GetGValue(c) : 0;
      p[2] = a != 0 ? GetBValue(c) : 0;
      p[3] = a;
    }
  }
  // Trap: libpng reports errors by longjmp; nothing with a destructor may be created
  // between here and the end of the writing.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, AppendPng, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(icon.Size), static_cast<png_uint_32>(icon.Size),
               8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, row_pointers.data());
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}
#endif

// The icon drawn at kWizardClockSize, its smoothed rim blended into the page's ground,
// in the upper third of the picture.
TBitmap DrawWizardPicture() {
  TBitmap page(kWizardWidth, kWizardHeight);
  FillWith(page, kWizardGround);
  const TIconImage clock = DrawIcon(kWizardClockSize);
  const int left = (kWizardWidth - kWizardClockSize) / 2;
  const int top = kWizardHeight / 3 - kWizardClockSize / 2;
  const auto blend = [](std::uint8_t over, std::uint8_t under, std::uint8_t alpha) {
    return static_cast<std::uint8_t>((over * alpha + under * (255 - alpha) + 127) / 255);
  };
  for (int y = 0; y < clock.Size; ++y) {
    for (int x = 0; x < clock.Size; ++x) {
      const std::uint8_t a = clock.AlphaAt(x, y);
      if (a == 0) continue;
      const TColor c = clock.Color.Pixel(x, y);
      page.SetPixel(left + x, top + y,
                    RGBColor(blend(GetRValue(c), GetRValue(kWizardGround), a),
                             blend(GetGValue(c), GetGValue(kWizardGround), a),
                             blend(GetBValue(c), GetBValue(kWizardGround), a)));
    }
  }
  return page;
}

constexpr std::string_view kUsage =
    "usage: velmora-make-icon OUT.ico\n"
    "       velmora-make-icon --windows OUT.ico   (the sizes velmora.exe carries)\n"
    "       velmora-make-icon --png SIZE OUT.png   (SIZE 16 to 256 pixels)\n"
    "       velmora-make-icon --wizard OUT.bmp     (the installer's page picture)\n";

int Usage(std::string_view message) {
  std::cerr << "velmora-make-icon: " << message << "\n" << kUsage;
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string_view(argv[1]) == "--wizard") {
    return WriteFile(argv[2], EncodeBmp24(DrawWizardPicture())) ? 0 : kExitCannotWrite;
  }
  if (argc == 2 && std::string_view(argv[1]).substr(0, 2) != "--") {
    std::vector<TIconImage> icons;
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : kIconSizes) {
      icons.push_back(DrawIcon(size));
      images.push_back(EncodeIconImage(icons.back()));
    }
    return WriteFile(argv[1], EncodeIcon(icons, images)) ? 0 : kExitCannotWrite;
  }
  if (argc == 3 && std::string_view(argv[1]) == "--windows") {
#ifdef VELMORA_HAVE_PNG
    std::vector<TIconImage> icons;
    std::vector<std::vector<std::uint8_t>> images;
    for (const int size : kWindowsIconSizes) {
      icons.push_back(DrawIcon(size));
      images.emplace_back();
      if (size < kWindowsPngFrom) {
        images.back() = EncodeIconImage(icons.back());
      } else if (!EncodePng(icons.back(), images.back())) {
        std::cerr << "velmora-make-icon: cannot encode the PNG picture\n";
        return kExitCannotWrite;
      }
    }
    return WriteFile(argv[2], EncodeIcon(icons, images)) ? 0 : kExitCannotWrite;
#else
    std::cerr << "velmora-make-icon: built without libpng, so --windows is not available\n";
    return kExitCannotWrite;
#endif
  }
  if (argc != 4 || std::string_view(argv[1]) != "--png") return Usage("wrong arguments");
  const std::string size_text = argv[2];
  int size = 0;
  if (size_text.empty() || size_text.size() > 3 ||
      size_text.find_first_not_of("0123456789") != std::string::npos ||
      (size = std::stoi(size_text)) < kMinPngSize || size > kMaxPngSize) {
    return Usage("--png wants a SIZE from 16 to 256 pixels, not \"" + size_text + "\"");
  }
#ifdef VELMORA_HAVE_PNG
  std::vector<std::uint8_t> bytes;
  if (!EncodePng(DrawIcon(size), bytes)) {
    std::cerr << "velmora-make-icon: cannot encode the PNG picture\n";
    return kExitCannotWrite;
  }
  return WriteFile(argv[3], bytes) ? 0 : kExitCannotWrite;
#else
  std::cerr << "velmora-make-icon: built without libpng, so --png is not available\n";
  return kExitCannotWrite;
#endif
}
