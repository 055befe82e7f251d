#include "platform/win32/preview_picture.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <limits>
#include <vector>

#include "core/metafile_header.h"
#include "core/picture_kind.h"
#include "core/preview_fit.h"

namespace velmora::win32 {
namespace {

// Icons and metafiles are read whole (metafiles into memory for the conversion) and
// played whole at every paint; larger files get no preview.
constexpr std::uint64_t kMaxWholeFileBytes = 64ull << 20;

// Reads up to `limit` bytes from the file's current position.
std::vector<std::uint8_t> ReadHead(HANDLE file, std::size_t limit) {
  std::vector<std::uint8_t> bytes(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(limit - filled, 1u << 20));
    if (!ReadFile(file, bytes.data() + filled, want, &got, nullptr) || got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

}  // namespace

void TPreviewPicture::Load(const std::wstring& path) {
  Release();
  if (path.empty()) return;
  // Closed on every way out, a failed allocation of the buffers below included.
  TOwnedFile file(CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  // Only plain files: a device or pipe could block the read.
  LARGE_INTEGER size{};
  if (GetFileType(file.Get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.Get(), &size) ||
      size.QuadPart <= 0)
    return;
  const std::vector<std::uint8_t> head = ReadHead(file.Get(), kPictureSniffBytes);
  TPictureKind kind = SniffPictureKind(head);
  if (kind != TPictureKind::Bitmap &&
      static_cast<std::uint64_t>(size.QuadPart) > kMaxWholeFileBytes)
    kind = TPictureKind::None;
  std::vector<std::uint8_t> whole;
  if (kind == TPictureKind::Metafile || kind == TPictureKind::PlaceableMetafile) {
    SetFilePointer(file.Get(), 0, nullptr, FILE_BEGIN);
    whole = ReadHead(file.Get(), static_cast<std::size_t>(size.QuadPart));
  }
  file.Reset();

  switch (kind) {
    case TPictureKind::Bitmap:
      LoadBitmapFile(path, head);
      break;
    case TPictureKind::Icon:
      LoadIconFile(path);
      break;
    case TPictureKind::EnhMetafile:
      LoadEnhMetafile(GetEnhMetaFileW(path.c_str()));
      break;
    case TPictureKind::PlaceableMetafile:
    case TPictureKind::Metafile:
      LoadMetafile(whole, kind == TPictureKind::PlaceableMetafile);
      break;
    case TPictureKind::None:
      break;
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
      StretchBlt(dc, target.left, target.top, w, h, memory.Get(), 0, 0, width_, height_, SRCCOPY);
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
}

void TPreviewPicture::LoadBitmapFile(const std::wstring& path, std::span<const std::uint8_t> head) {
  const auto size = BitmapHeaderSize(head);
  if (!size) return;
  constexpr std::uint32_t kIntMax = std::numeric_limits<int>::max();
  width_ = static_cast<int>(std::min(size->Width, kIntMax));
  height_ = static_cast<int>(std::min(size->Height, kIntMax));
  // The system would allocate and decode whatever the header asks for, on the
  // thread that also ticks the clock.
  if (!PreviewDecodesBitmap(head)) return;
  width_ = height_ = 0;
  bitmap_.Reset(static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                                LR_LOADFROMFILE | LR_CREATEDIBSECTION)));
  BITMAP info{};
  if (bitmap_ && GetObjectW(bitmap_.Get(), sizeof info, &info) == sizeof info) {
    width_ = info.bmWidth;
    height_ = std::abs(info.bmHeight);
  }
}

void TPreviewPicture::LoadIconFile(const std::wstring& path) {
  // Size 0 x 0 without LR_DEFAULTSIZE: the icon's own size, not the system metric.
  icon_.Reset(
      static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE)));
  if (!icon_) return;
  // GetIconInfo hands out copies of both bitmaps: they are ours to delete.
  ICONINFO info{};
  if (!GetIconInfo(icon_.Get(), &info)) return;
  const TOwnedGdi<HBITMAP> color(info.hbmColor);
  const TOwnedGdi<HBITMAP> mask(info.hbmMask);
  BITMAP bits{};
  if (color && GetObjectW(color.Get(), sizeof bits, &bits) == sizeof bits) {
    width_ = bits.bmWidth;
    height_ = bits.bmHeight;
  } else if (mask && GetObjectW(mask.Get(), sizeof bits, &bits) == sizeof bits) {
    width_ = bits.bmWidth;
    height_ = bits.bmHeight / 2;  // a monochrome icon's mask holds AND and XOR halves
  }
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
