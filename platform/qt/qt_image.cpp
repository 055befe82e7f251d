/*
 * Hands a TBitmap to Qt in two ways: as a converted copy of its own, or as a view onto the
 * bitmap's pixels.
 */
#include "platform/qt/qt_image.h"

#include <bit>

namespace velmora::qt {

QImage ToQImage(const TBitmap& surface) {
  if (surface.Empty()) return {};
  QImage image(surface.Width(), surface.Height(), QImage::Format_RGB32);
  if (image.isNull()) return {};
  image.setDevicePixelRatio(1.0);
  for (int y = 0; y < surface.Height(); ++y) {
    const TColor* src = surface.Row(y);
    auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < surface.Width(); ++x) dst[x] = ToQRgb(src[x]);
  }
  return image;
}

// Copies no pixels: the frame must outlive the image and its shallow copies, with its buffer
// unmoved.
QImage WrapDeviceFrame(const TBitmap& frame) {
  static_assert(std::endian::native == std::endian::little && sizeof(TColor) == 4);
  if (frame.Empty()) return {};
  // Stride counts pixels and Qt wants bytes, so 100 becomes 400.
  return QImage(reinterpret_cast<uchar*>(const_cast<TColor*>(frame.Row(0))), frame.Width(),
                frame.Height(), static_cast<qsizetype>(frame.Stride() * sizeof(TColor)),
                QImage::Format_RGB32);
}

}  // namespace velmora::qt
