#include "clock/face.h"

#include <utility>

#include "clock/dial.h"
#include "clock/hands.h"

namespace velmora {

ClockFace::ClockFace(TimeSource time, int clientWidth, int clientHeight)
    : time_(std::move(time)), client_width_(clientWidth), client_height_(clientHeight) {}

TBitmap& ClockFace::Image1() {
  if (image1_.Empty()) image1_.SetSize(client_width_, client_height_);
  return image1_;
}

void ClockFace::DrawDial() {
  TCanvas canvas(Image1());
  velmora::DrawDial(canvas, BackBitmap);
}

void ClockFace::PaintBox1Paint(TCanvas& canvas) {
  DrawSecondHand(canvas, client_width_ / 2, client_height_ / 2, time_(), HandColor);
}

void ClockFace::PaintBox2Paint(TCanvas& canvas) {
  const TDateTime t = time_();
  DrawHourMinuteHands(canvas, client_width_ / 2, client_height_ / 2, t, HandColor);
  LastHandsTime = t;
}

void ClockFace::PaintFace(TBitmap& target) {
  if (HasDial()) target.Draw(0, 0, image1_);
  TCanvas canvas(target);
  PaintBox1Paint(canvas);
  PaintBox2Paint(canvas);
}

void ClockFace::Timer1Timer(LayerRepaint& layers) {
  layers.Repaint(TLayer::PaintBox1);
  const unsigned now_minute = DecodeTime(time_()).Min;
  // Read after the repaint above: that paint may just have refreshed LastHandsTime.
  const unsigned last_minute = DecodeTime(LastHandsTime).Min;
  if (now_minute != last_minute) layers.Repaint(TLayer::PaintBox2);
}

}  // namespace velmora
