// Pictures between the core's raster and Qt: one copy, pixel for pixel, no scaling.
#pragma once

#include <QColor>
#include <QImage>

#include "core/bitmap.h"
#include "core/types.h"

namespace velmora::qt {

// TColor is 0x00BBGGRR; Qt's RGB32 pixel is 0xffRRGGBB.
inline QRgb ToQRgb(TColor c) {
  return qRgb(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline QColor ToQColor(TColor c) {
  return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}
inline TColor FromQColor(const QColor& c) {
  const QRgb rgb = c.rgb();
  return RGBColor(static_cast<std::uint8_t>(qRed(rgb)), static_cast<std::uint8_t>(qGreen(rgb)),
                  static_cast<std::uint8_t>(qBlue(rgb)));
}

// An RGB32 image of the surface with a device pixel ratio of 1, so it is drawn
// unscaled; an empty surface gives a null image.
QImage ToQImage(const TBitmap& surface);

// A frame composed in the device's pixel order (0xFFRRGGBB, ToDevicePixel) seen by Qt as
// the RGB32 image it is, over the frame's own pixels: no copy. Made over writable pixels
// (the painter only reads them), so that setting a ratio on it copies nothing either.
QImage WrapDeviceFrame(const TBitmap& frame);

}  // namespace velmora::qt
