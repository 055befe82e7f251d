// The dial face: a tiled square of the background picture with the 72 marks over it.
#pragma once

#include "core/bitmap.h"
#include "core/canvas.h"

namespace velmora {

inline constexpr int FaceHalfSide = 60;

// Paints the 120 x 120 square centred on the canvas with the picture as a pattern
// anchored at the surface origin, then the hour and minute marks. An empty picture
// leaves the square white. The pen's colour is never set: outlines stay black
// whatever colour the hands have. At a display scale every length, and the picture's
// pixels, grow by `scale` (see ScaledLength).
void DrawDial(TCanvas& Canvas, const TBitmap& BackBitmap, double scale = 1.0);

}  // namespace velmora
