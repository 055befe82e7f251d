#include "clock/face.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "clock/dial.h"
#include "clock/hands.h"
#include "clock/tick.h"
#include "core/bmp_reader.h"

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

void ClockFace::LoadBackBitmap(TReadableFile& file) {
  // The dial uses the picture as a pattern anchored at the surface's origin, so no pixel
  // right of or below the client size ever shows: a picture of any size costs at most
  // that block, and a file claiming a huge picture loads in the time its bytes take.
  // At a display scale the picture's pixels grow, so the face shows fewer of them; the
  // block is never smaller than the face's own size, so a later change of scale that
  // keeps this picture still finds every pixel it shows.
  const auto shown = [this](int device, int design) {
    const int pixels = static_cast<int>(std::floor((device - 1) / scale_ + 1e-9)) + 1;
    return std::max(design, pixels);
  };
  LoadBmp(file, BackBitmap,
          BmpLimits{.keepWidth = shown(client_width_, DesignClientWidth),
                    .keepHeight = shown(client_height_, DesignClientHeight)});
}

void ClockFace::DrawDial() {
  TCanvas canvas(Image1());
  velmora::DrawDial(canvas, BackBitmap, scale_);
}

void ClockFace::PaintBox1Paint(TCanvas& canvas, TDateTime t) {
  DrawSecondHand(canvas, hand_points_, t, HandColor);
}

void ClockFace::PaintBox2Paint(TCanvas& canvas, TDateTime t) {
  DrawHourMinuteHands(canvas, hand_points_, t, HandColor);
  LastHandsTime = t;
}

void ClockFace::Rescale(int clientWidth, int clientHeight, double scale) {
  const bool had_dial = HasDial();
  client_width_ = clientWidth;
  client_height_ = clientHeight;
  scale_ = scale;
  image1_ = TBitmap{};
  hand_points_ = THandPoints(clientWidth / 2, clientHeight / 2, scale);
  if (had_dial) DrawDial();
}

TDateTime ClockFace::Reading() const {
  // Not value_or: its argument would read the clock even inside a tick.
  return tick_reading_ ? *tick_reading_ : time_().Time;
}

TComposed ClockFace::Compose(TPoint size, TColor background, bool hands) {
  if (surface_.Width() != size.X || surface_.Height() != size.Y) {
    surface_.SetSizeForOverwrite(size.X, size.Y);
  }
  if (!HasDial() || client_width_ < size.X || client_height_ < size.Y) {
    for (int y = 0; y < surface_.Height(); ++y) {
      std::fill(surface_.Row(y), surface_.Row(y) + surface_.Width(), background);
    }
  }
  if (!hands) {
    if (HasDial()) surface_.Draw(0, 0, image1_);
    return {surface_, Reading()};
  }
  return {surface_, PaintFace(surface_)};
}

TDateTime ClockFace::PaintFace(TBitmap& target) {
  if (HasDial()) {
    // The window's surface is the dial's size: one block copy instead of a copy per row.
    if (target.Width() == image1_.Width() && target.Height() == image1_.Height()) {
      std::copy(image1_.Pixels().begin(), image1_.Pixels().end(), target.Row(0));
    } else {
      target.Draw(0, 0, image1_);
    }
  }
  // Each reading looks at the time zone again (a stat on Linux): one serves all hands.
  const TDateTime reading = Reading();
  TCanvas canvas(target);
  PaintBox1Paint(canvas, reading);
  PaintBox2Paint(canvas, reading);
  return reading;
}

void ClockFace::Timer1Timer(LayerRepaint& layers, TDateTime now) {
  // A paint the system sends later, for an exposure, reads the time for itself.
  tick_reading_ = now;
  struct Reset {
    std::optional<TDateTime>& reading;
    ~Reset() { reading.reset(); }
  } const reset{tick_reading_};
  layers.Repaint(TLayer::PaintBox1);
  // LastHandsTime read after the repaint above: that paint may just have refreshed it.
  // A hidden window paints nothing, so the hands may still be of another minute.
  if (MinuteHandsDue(now, LastHandsTime)) layers.Repaint(TLayer::PaintBox2);
}

}  // namespace velmora
