// The picture a preview shows: one GDI object loaded from a file by its content.
#pragma once

#include "platform/win32/windows_api.h"

#include <cstdint>
#include <span>
#include <string>

#include "core/file_read.h"
#include "core/preview_fit.h"
#include "core/types.h"
#include "platform/win32/owned_handle.h"

namespace velmora::win32 {

// Owns the one GDI object a preview holds: a bitmap, an icon or an enhanced metafile
// (a Windows metafile is converted to one on loading). Releases it on every reload
// and at destruction.
class TPreviewPicture {
 public:
  TPreviewPicture() = default;
  TPreviewPicture(const TPreviewPicture&) = delete;
  TPreviewPicture& operator=(const TPreviewPicture&) = delete;

  bool Empty() const { return !bitmap_ && !icon_ && !metafile_; }
  // The picture's size; also set for a bitmap too large to preview, which stays empty.
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Replaces the picture with the file's; anything that cannot be shown leaves it
  // empty. Decodes within a bounded cost: a bitmap over the preview's pixel budget
  // gets its size from its header alone. Throws only when memory runs out.
  // A bitmap is decoded reduced to fit `fitWidth` x `fitHeight`; its size stays the
  // file's.
  void Load(const std::wstring& path, int fitWidth = kPreviewDecodeSide,
            int fitHeight = kPreviewDecodeSide);
  // The file last loaded.
  const std::wstring& Path() const { return path_; }

  // Back to no picture and no size.
  void Clear() {
    Release();
    path_.clear();
  }

  // Draws the picture into `target` (stretched to it); nothing when empty.
  void Draw(HDC dc, const RECT& target) const;

 private:
  void Release();
  void LoadBitmapFile(TReadableFile& file, std::span<const std::uint8_t> head, int fitWidth,
                      int fitHeight);
  // The icon's largest image within the preview's bounds, by its real size.
  void LoadIconFile(TReadableFile& file);
  // Takes ownership of `metafile`; the size is its frame (0.01 mm) on the reference
  // device, or its drawn bounds when it names no frame.
  void LoadEnhMetafile(HENHMETAFILE metafile);
  // A Windows metafile is converted to an enhanced one, told its size in 0.01 mm:
  // from the placeable header's box, or from the window extent a plain one sets
  // (one logical unit taken as one pixel).
  void LoadMetafile(std::span<const std::uint8_t> file, bool placeable);

  TOwnedGdi<HBITMAP> bitmap_;
  TOwnedIcon icon_;
  TOwnedEnhMetafile metafile_;
  std::wstring path_;
  int width_ = 0;  // the picture's own size
  int height_ = 0;
  int bitmapWidth_ = 0;  // the size it was decoded to
  int bitmapHeight_ = 0;
};

inline RECT ToRect(const TRect& r) {
  return RECT{r.Left, r.Top, r.Right, r.Bottom};
}
inline TRect FromRect(const RECT& r) {
  return TRect{r.left, r.top, r.right, r.bottom};
}

}  // namespace velmora::win32
