// How a preview shows a picture, on every platform: which bitmaps it decodes, where
// the picture goes in its box, and the size line under it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

#include "core/picture_kind.h"
#include "core/types.h"

namespace velmora {

// The most pixels a preview decodes: a 3840 x 2160 picture still shows. The user
// moves through a folder one file at a time, and each selection decodes on the
// dialog's thread, which is also the clock's; a larger picture shows its size alone.
inline constexpr std::uint64_t kPreviewMaxPixels = std::uint64_t{1} << 23;

// The side of the preview's square box, in pixels.
inline constexpr int kPreviewSide = 160;

// A bitmap is decoded for the preview reduced to fit a box this many times the
// preview's (1.6 MB at most), and smoothed down to the box from there: the whole
// picture is never held, however large it is.
inline constexpr int kPreviewDecodeSide = 4 * kPreviewSide;

// An icon's image is decoded whole (PNG has no reduced decode here), so its bound is
// what keeps the preview within a few MB: 1024 x 1024 pixels, and its bytes no more
// than such an image takes uncompressed with its mask.
inline constexpr std::uint64_t kPreviewMaxIconPixels = std::uint64_t{1} << 20;
inline constexpr std::uint64_t kPreviewMaxIconBytes = kPreviewMaxIconPixels * 4 + (1u << 18);

// Whether the preview decodes the bitmap whose file starts with `head`.
inline bool PreviewDecodesBitmap(std::span<const std::uint8_t> head) {
  const auto size = BitmapHeaderSize(head);
  return size && size->Pixels() > 0 && size->Pixels() <= kPreviewMaxPixels;
}

// Where a picture of the given size goes inside `box`: shrunk to fit with its
// proportions kept (never enlarged unless `enlarge`), centred, at least 1 x 1.
// An empty picture or box gives an empty rectangle.
inline TRect FitPicture(int width, int height, const TRect& box, bool enlarge = false) {
  const std::int64_t boxW = std::int64_t{box.Right} - box.Left;
  const std::int64_t boxH = std::int64_t{box.Bottom} - box.Top;
  if (width <= 0 || height <= 0 || boxW <= 0 || boxH <= 0)
    return TRect{box.Left, box.Top, box.Left, box.Top};
  std::int64_t w = width;
  std::int64_t h = height;
  if (enlarge || w > boxW || h > boxH) {
    // Scale by the tighter of the two ratios, in integers so nothing overflows.
    if (w * boxH > h * boxW) {
      h = std::max<std::int64_t>(1, (h * boxW + w / 2) / w);
      w = boxW;
    } else {
      w = std::max<std::int64_t>(1, (w * boxH + h / 2) / h);
      h = boxH;
    }
  }
  const std::int64_t left = box.Left + (boxW - w) / 2;
  const std::int64_t top = box.Top + (boxH - h) / 2;
  return TRect{static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
               static_cast<std::int32_t>(left + w), static_cast<std::int32_t>(top + h)};
}

// The line under the preview: "W x H", or "(none)" when nothing can be shown.
inline std::string PictureSizeText(std::int64_t width, std::int64_t height) {
  if (width <= 0 || height <= 0) return "(none)";
  return std::to_string(width) + " x " + std::to_string(height);
}

}  // namespace velmora
