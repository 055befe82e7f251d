#include "clock/dial.h"

#include "clock/geometry.h"

namespace velmora {

void DrawDial(TCanvas& Canvas, const TBitmap& BackBitmap) {
  const TRect clip = Canvas.ClipRect();
  const int cx = (clip.Right - clip.Left) / 2;
  const int cy = (clip.Bottom - clip.Top) / 2;

  Canvas.Brush.SetBitmap(&BackBitmap);
  Canvas.FillRect({cx - FaceHalfSide, cy - FaceHalfSide, cx + FaceHalfSide, cy + FaceHalfSide});

  for (const TDialMark& mark : DialMarks(cx, cy)) {
    Canvas.Pen.SetWidth(0);
    Canvas.Brush.SetStyle(TBrushStyle::bsSolid);  // drops the picture: marks are filled plain
    Canvas.Brush.SetColor(clBlue);
    Canvas.Ellipse(mark.Center.X - mark.HalfSize, mark.Center.Y - mark.HalfSize,
                   mark.Center.X + mark.HalfSize, mark.Center.Y + mark.HalfSize);
  }
  // The canvas keeps no reference to the picture past this call.
  Canvas.Brush.SetColor(clBlue);
}

}  // namespace velmora
