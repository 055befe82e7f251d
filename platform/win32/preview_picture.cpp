#include "platform/win32/preview_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/bitmap.h"
#include "core/bmp_reader.h"
#include "core/dib_pixels.h"
#include "core/error.h"
#include "core/icon_preview.h"
#include "core/metafile_header.h"
#include "core/picture_kind.h"
#include "core/preview_fit.h"
#include "platform/file_read.h"
#include "platform/win32/dib.h"
#include "platform/win32/text.h"

namespace velmora::win32 {
namespace {

// Icons and metafiles are read whole (metafiles into memory for the conversion) and
// played whole at every paint; larger files get no preview.
constexpr std::uint64_t kMaxWholeFileBytes = 64ull << 20;

std::vector<std::uint8_t> ReadBytes(TReadableFile& file, std::uint64_t count) {
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(count, file.Size())));
  file.ReadAt(0, bytes);
  return bytes;
}

}  // namespace

void TPreviewPicture::Load(const std::wstring& path, int fitWidth, int fitHeight) {
  Release();
  if (path.empty()) return;
  path_ = path;
  try {
    // Opened as the loader opens a file: a disk file only, told by the open handle,
    // and everything after read through that handle, so a file swapped for a pipe or
    // device between two looks is never opened by name again.
    TReadFile file(WideToUtf8(path));
    if (file.Size() == 0) return;
    const std::vector<std::uint8_t> head = ReadBytes(file, kPictureSniffBytes);
    TPictureKind kind = SniffPictureKind(head);
    if (kind != TPictureKind::Bitmap && kind != TPictureKind::Icon &&
        file.Size() > kMaxWholeFileBytes)
      kind = TPictureKind::None;
    switch (kind) {
      case TPictureKind::Bitmap:
        LoadBitmapFile(file, head, fitWidth, fitHeight);
        break;
      case TPictureKind::Icon:
        LoadIconFile(file);
        break;
      case TPictureKind::EnhMetafile: {
        const std::vector<std::uint8_t> whole = ReadBytes(file, file.Size());
        LoadEnhMetafile(SetEnhMetaFileBits(static_cast<UINT>(whole.size()), whole.data()));
        break;
      }
      case TPictureKind::PlaceableMetafile:
      case TPictureKind::Metafile:
        LoadMetafile(ReadBytes(file, file.Size()), kind == TPictureKind::PlaceableMetafile);
        break;
      case TPictureKind::None:
        break;
    }
  } catch (const EVelmoraError&) {
    Release();
    return;
  }
  // A bitmap over the budget keeps the size its header states, with no picture.
  if (!Empty() && (width_ <= 0 || height_ <= 0)) Release();
}

void TPreviewPicture::Draw(HDC dc, const RECT& target) const {
  const int w = target.right - target.left;
  const int h = target.bottom - target.top;
  if (Empty() || w <= 0 || h <= 0) return;
  const int saved = SaveDC(dc);
  IntersectClipRect(dc, target.left, target.top, target.right, target.bottom);
  if (bitmap_) {
    const TMemoryDc memory(CreateCompatibleDC(dc));
    if (memory) {
      const TSelection selected(memory.Get(), bitmap_.Get());
      SetStretchBltMode(dc, HALFTONE);
      SetBrushOrgEx(dc, 0, 0, nullptr);
      StretchBlt(dc, target.left, target.top, w, h, memory.Get(), 0, 0, bitmapWidth_, bitmapHeight_,
                 SRCCOPY);
    }
  } else if (icon_) {
    DrawIconEx(dc, target.left, target.top, icon_.Get(), w, h, 0, nullptr, DI_NORMAL);
  } else if (metafile_) {
    PlayEnhMetaFile(dc, metafile_.Get(), &target);
  }
  RestoreDC(dc, saved);
}

void TPreviewPicture::Release() {
  bitmap_.Reset();
  icon_.Reset();
  metafile_.Reset();
  width_ = height_ = 0;
  bitmapWidth_ = bitmapHeight_ = 0;
}

void TPreviewPicture::LoadBitmapFile(TReadableFile& file, std::span<const std::uint8_t> head,
                                     int fitWidth, int fitHeight) {
  const auto size = BitmapHeaderSize(head);
  if (!size) return;
  constexpr std::uint32_t kIntMax = std::numeric_limits<int>::max();
  width_ = static_cast<int>(std::min(size->Width, kIntMax));
  height_ = static_cast<int>(std::min(size->Height, kIntMax));
  // Decoding runs on the thread that also ticks the clock.
  if (!PreviewDecodesBitmap(head)) return;
  // The clock's own reader, reduced on the way: only what the box needs is held.
  TBitmap picture;
  LoadBmp(file, picture, BmpLimits{.fitWidth = fitWidth, .fitHeight = fitHeight});
  const BITMAPINFO info = TopDown32Dib(picture.Width(), picture.Height());
  void* bits = nullptr;
  bitmap_.Reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap_ || bits == nullptr) {
    bitmap_.Reset();
    return;
  }
  std::transform(picture.Pixels().begin(), picture.Pixels().end(),
                 static_cast<std::uint32_t*>(bits), &ToDibPixel);
  bitmapWidth_ = picture.Width();
  bitmapHeight_ = picture.Height();
}

void TPreviewPicture::LoadIconFile(TReadableFile& file) {
  const TIconPreview icon = ReadIconPreview(file);
  width_ = static_cast<int>(std::min<std::uint32_t>(icon.Width, std::numeric_limits<int>::max()));
  height_ = static_cast<int>(std::min<std::uint32_t>(icon.Height, std::numeric_limits<int>::max()));
  if (!icon.Image) return;
  // Only the chosen image's bytes, its real size checked; the system reads a DIB or a
  // PNG image from them. Trap: the bytes are not const to the API, though it only
  // reads them.
  std::vector<std::uint8_t> bytes = icon.Bytes;
  icon_.Reset(CreateIconFromResourceEx(bytes.data(), static_cast<DWORD>(bytes.size()), TRUE,
                                       0x00030000, width_, height_, LR_DEFAULTCOLOR));
}

void TPreviewPicture::LoadEnhMetafile(HENHMETAFILE metafile) {
  metafile_.Reset(metafile);
  if (!metafile_) return;
  ENHMETAHEADER header{};
  // Trap: older files carry a shorter header (88 bytes, up to szlMillimeters, the
  // last field read here) and the call copies only what the file has.
  constexpr UINT kFieldsUsed = offsetof(ENHMETAHEADER, szlMillimeters) + sizeof(SIZEL);
  if (GetEnhMetaFileHeader(metafile_.Get(), sizeof header, &header) < kFieldsUsed) return;
  const LONG frameW = header.rclFrame.right - header.rclFrame.left;
  const LONG frameH = header.rclFrame.bottom - header.rclFrame.top;
  if (frameW > 0 && frameH > 0 && header.szlMillimeters.cx > 0 && header.szlMillimeters.cy > 0) {
    width_ = MulDiv(frameW, header.szlDevice.cx, header.szlMillimeters.cx * 100);
    height_ = MulDiv(frameH, header.szlDevice.cy, header.szlMillimeters.cy * 100);
  }
  if (width_ <= 0 || height_ <= 0) {
    width_ = header.rclBounds.right - header.rclBounds.left + 1;
    height_ = header.rclBounds.bottom - header.rclBounds.top + 1;
  }
}

void TPreviewPicture::LoadMetafile(std::span<const std::uint8_t> file, bool placeable) {
  std::span<const std::uint8_t> bits = file;
  int pixelsW = 0;
  int pixelsH = 0;
  int dpiX = 96;
  int dpiY = 96;
  if (const TWindowDc screen(nullptr); screen) {
    dpiX = GetDeviceCaps(screen.Get(), LOGPIXELSX);
    dpiY = GetDeviceCaps(screen.Get(), LOGPIXELSY);
  }
  if (placeable) {
    const auto extent = PlaceableExtent(file);
    if (!extent) return;
    bits = file.subspan(kPlaceableHeaderBytes);
    pixelsW = MulDiv(extent->Width, dpiX, extent->UnitsPerInch);
    pixelsH = MulDiv(extent->Height, dpiY, extent->UnitsPerInch);
  } else if (const auto extent = MetafileWindowExtent(file)) {
    pixelsW = extent->Width;
    pixelsH = extent->Height;
  }
  const auto length = MetafileBitsSize(bits);
  if (!length) return;
  METAFILEPICT picture{};
  picture.mm = MM_ANISOTROPIC;
  picture.xExt = MulDiv(pixelsW, 2540, dpiX);
  picture.yExt = MulDiv(pixelsH, 2540, dpiY);
  const bool sized = pixelsW > 0 && pixelsH > 0 && picture.xExt > 0 && picture.yExt > 0;
  LoadEnhMetafile(SetWinMetaFileBits(static_cast<UINT>(*length), bits.data(), nullptr,
                                     sized ? &picture : nullptr));
  if (sized && metafile_) {
    width_ = pixelsW;
    height_ = pixelsH;
  }
}

}  // namespace velmora::win32
