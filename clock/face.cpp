/*
 * Keeps the dial on a surface of its own, so a paint copies it and strokes only the hands afresh.
 * DrawDial fills that surface from BackBitmap and has to run again before a changed picture shows.
 * Painting the minute and hour hands also records their reading in LastHandsTime, which the tick
 * uses to decide whether that layer is due.
 */
#include "clock/face.h"

#include <algorithm>
#include <utility>

#include "clock/dial.h"
#include "clock/hands.h"

namespace velmora {

ClockFace::ClockFace(TimeSource time, int clientWidth, int clientHeight, double scale)
    : time_(std::move(time)),
      client_width_(clientWidth),
      client_height_(clientHeight),
      scale_(scale),
      hand_points_(clientWidth / 2, clientHeight / 2, scale) {}

TBitmap& ClockFace::Image1() {
  if (image1_.Empty()) image1_.SetSize(client_width_, client_height_);
  return image1_;
}

void ClockFace::DrawDial() {
  TCanvas canvas(Image1());
  velmora::DrawDial(canvas, BackBitmap, scale_);
}

void ClockFace::PaintBox1Paint(TCanvas& canvas) {
  DrawSecondHand(canvas, hand_points_, time_(), HandColor);
}

void ClockFace::PaintBox2Paint(TCanvas& canvas) {
  const TDateTime t = time_();
  DrawHourMinuteHands(canvas, hand_points_, t, HandColor);
  LastHandsTime = t;
}

void ClockFace::PaintFace(TBitmap& target) {
  if (HasDial()) {
    // The window's surface is the dial's size: one block copy instead of a copy per row.
    if (target.Width() == image1_.Width() && target.Height() == image1_.Height()) {
      std::copy(image1_.Pixels().begin(), image1_.Pixels().end(), target.Row(0));
    } else {
      target.Draw(0, 0, image1_);
    }
  }
  TCanvas canvas(target);
  PaintBox1Paint(canvas);
  PaintBox2Paint(canvas);
}

void ClockFace::Timer1Timer(LayerRepaint& layers) {
  layers.Repaint(TLayer::PaintBox1);
  const unsigned now_minute = DecodeTime(time_()).Min;
  // Read after the repaint above: that paint may just have refreshed LastHandsTime.
  const unsigned last_minute = DecodeTime(LastHandsTime).Min;
  // If the hands were drawn at 10:10:59 and the tick reads 10:11:00, a hidden window still has
  // minute 10 here and the layer is requested; a shown one has usually just stored minute 11.
  if (now_minute != last_minute) layers.Repaint(TLayer::PaintBox2);
}

}  // namespace velmora
