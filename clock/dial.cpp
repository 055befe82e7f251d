#include "clock/dial.h"

#include "clock/geometry.h"

namespace velmora {

void DrawDial(TCanvas& Canvas, const TBitmap& BackBitmap, double scale) {
  const TRect clip = Canvas.ClipRect();
  const int cx = (clip.Right - clip.Left) / 2;
  const int cy = (clip.Bottom - clip.Top) / 2;
  const int half = ScaledLength(FaceHalfSide, scale);

  Canvas.Brush.SetBitmap(&BackBitmap, scale);
  Canvas.FillRect({cx - half, cy - half, cx + half, cy + half});

  // Width 0 is the thinnest line, one device pixel; at a scale the outline grows too, so
  // a mark keeps its look (at 1 both widths draw the same pixels).
  const int outline = scale == 1.0 ? 0 : ScaledLength(1, scale);
  for (const TDialMark& mark : DialMarks(cx, cy, scale)) {
    Canvas.Pen.SetWidth(outline);
    Canvas.Brush.SetStyle(TBrushStyle::bsSolid);  // drops the picture: marks are filled plain
    Canvas.Brush.SetColor(clBlue);
    Canvas.Ellipse(mark.Center.X - mark.HalfSize, mark.Center.Y - mark.HalfSize,
                   mark.Center.X + mark.HalfSize, mark.Center.Y + mark.HalfSize);
  }
  // The canvas keeps no reference to the picture past this call.
  Canvas.Brush.SetColor(clBlue);
}

}  // namespace velmora
