#include "clock/face.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "clock/dial.h"
#include "clock/hands.h"
#include "clock/tick.h"
#include "core/bmp_reader.h"
#include "core/dib_pixels.h"

namespace velmora {

ClockFace::ClockFace(TimeSource time, int clientWidth, int clientHeight, double scale)
    : time_(std::move(time)),
      client_width_(clientWidth),
      client_height_(clientHeight),
      scale_(scale),
      hand_points_(clientWidth / 2, clientHeight / 2, scale) {}

TBitmap& ClockFace::Image1() {
  // Whoever asks for the surface to write may change the dial: the window's next frame
  // is composed whole.
  ++dial_version_;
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
  ++dial_version_;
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

namespace {

// The smallest rectangle holding both.
TRect Bounds(const TRect& a, const TRect& b) {
  return {std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
          std::max(a.Bottom, b.Bottom)};
}

}  // namespace

void ClockFace::AddChange(const TRect& box) {
  TRect r{std::max(box.Left, 0), std::max(box.Top, 0), std::min(box.Right, frame_.Width()),
          std::min(box.Bottom, frame_.Height())};
  if (r.Left >= r.Right || r.Top >= r.Bottom) return;
  const auto area = [](const TRect& a) {
    return std::int64_t{a.Right - a.Left} * std::int64_t{a.Bottom - a.Top};
  };
  // A box that overlaps another so much that their bounds cost no more than the two
  // apart goes up as one: fewer, larger pieces on the way to the screen.
  for (auto it = changed_.begin(); it != changed_.end();) {
    const TRect u = Bounds(r, *it);
    if (area(u) <= area(r) + area(*it)) {
      r = u;
      it = changed_.erase(it);
      it = changed_.begin();  // the larger box may now take in one already passed
    } else {
      ++it;
    }
  }
  changed_.push_back(r);
}

void ClockFace::RestoreRow(int y, int left, int right, TColor background) {
  left = std::max(left, 0);
  right = std::min(right, frame_.Width());
  if (left >= right) return;
  TColor* to = frame_.Row(y);
  // The columns the dial covers; the rest is the window's own colour.
  int x = left;
  if (HasDial() && y < image1_.Height()) {
    const TColor* from = image1_.Row(y);
    for (const int end = std::min(right, image1_.Width()); x < end; ++x)
      to[x] = ToDevicePixel(from[x]);
  }
  std::fill(to + x, to + right, ToDevicePixel(background));
}

void ClockFace::RestoreDial(const TRect& box, TColor background) {
  for (int y = box.Top; y < box.Bottom; ++y) RestoreRow(y, box.Left, box.Right, background);
}

void ClockFace::RestoreUnderHand(const THandSegment& hand, int pen, TColor background) {
  // The canvas's own walk from the centre to each end, the end itself included, with a
  // square nib: a superset of what LineTo's nib (square, or a disc once wide) covered.
  // Putting the dial back where no hand was changes nothing, so a few pixels more are
  // harmless; one fewer would leave a trace of the old hand.
  const int w = std::max(1, pen);
  const int lo = -(w - 1) / 2;
  const int hi = lo + w - 1;
  const int width = frame_.Width();
  const int height = frame_.Height();
  // Nibs wholly on the dial are copied straight from it; any other goes the long way.
  const bool dial = HasDial();
  const int dial_right = dial ? std::min(width, image1_.Width()) - hi : 0;
  const int dial_bottom = dial ? std::min(height, image1_.Height()) - hi : 0;
  const auto stride = static_cast<std::ptrdiff_t>(frame_.Stride());
  const auto dial_stride = static_cast<std::ptrdiff_t>(image1_.Stride());
  // The one-pixel pen (the second hand's at scale 1, where most ticks are) gets a walk
  // of its own, with no loops about the nib.
  const auto restore = [&](const TPoint to, auto nib) {
    const int n = nib();
    for (TLineWalk walk({hand_points_.X(), hand_points_.Y()}, to);; walk.Step()) {
      const int x = walk.X();
      const int y = walk.Y();
      if (x + lo >= 0 && y + lo >= 0 && x < dial_right && y < dial_bottom) {
        TColor* into = frame_.Row(y + lo) + (x + lo);
        const TColor* from = image1_.Row(y + lo) + (x + lo);
        for (int row = 0; row < n; ++row, into += stride, from += dial_stride) {
          for (int col = 0; col < n; ++col) into[col] = ToDevicePixel(from[col]);
        }
      } else {
        RestoreDial({std::max(x + lo, 0), std::max(y + lo, 0), std::min(x + hi + 1, width),
                     std::min(y + hi + 1, height)},
                    background);
      }
      if (walk.AtEnd()) break;
    }
  };
  for (const TPoint to : {hand.Tip, hand.Tail}) {
    if (w == 1) {
      restore(to, [] { return 1; });
    } else {
      restore(to, [w] { return w; });
    }
  }
}

TFrame ClockFace::ComposeFrame(TPoint size, TColor background, bool whole) {
  if (frame_.Width() != size.X || frame_.Height() != size.Y) {
    frame_.SetSizeForOverwrite(size.X, size.Y);
    frame_known_ = false;
  }
  whole = whole || !frame_known_ || background != frame_background_ ||
          dial_version_ != frame_dial_version_;
  const TDateTime reading = Reading();
  const TTimeFields t = DecodeTime(reading);
  const TShownHands hands{hand_points_.Second(t.Sec), hand_points_.Minute(t.Min),
                          hand_points_.Hour(t.Hour, t.Min), ToDevicePixel(HandColor)};
  const int cx = hand_points_.X();
  const int cy = hand_points_.Y();
  const int second_pen = hand_points_.SecondPenWidth();
  const int minute_hour_pen = hand_points_.MinuteHourPenWidth();

  changed_.clear();
  if (whole) {
    AddChange({0, 0, size.X, size.Y});
    RestoreDial(changed_.front(), background);
  } else {
    // A hand that moved leaves its old place to the dial and takes a new one; a new
    // colour repaints every hand where it stands. Only the old hand's own pixels go
    // back to the dial: the rest of its box already shows the face, and the hands
    // drawn below make good whatever of them the dial put back covered.
    const bool recolour = hands.Color != frame_hands_.Color;
    const auto change = [&](const THandSegment& was, const THandSegment& now, int pen) {
      if (!recolour && was == now) return;
      AddChange(HandBox(cx, cy, was, pen));
      AddChange(HandBox(cx, cy, now, pen));
      RestoreUnderHand(was, pen, background);
    };
    change(frame_hands_.Second, hands.Second, second_pen);
    change(frame_hands_.Minute, hands.Minute, minute_hour_pen);
    change(frame_hands_.Hour, hands.Hour, minute_hour_pen);
  }
  if (!changed_.empty()) {
    // Every hand again, in stacking order: a box may have cut through one that did not
    // move. Beyond the boxes' bounds the frame already shows every hand, and a stroke
    // over a hand in the hands' one colour changes nothing, so the long, wide minute and
    // hour strokes stop where they leave the bounds (the second hand's lies within its
    // own box whenever it moved: a test at each of its points would cost more).
    TRect bounds = changed_.front();
    for (const TRect& box : changed_) bounds = Bounds(bounds, box);
    TCanvas canvas(frame_);
    DrawHandSegment(canvas, cx, cy, hands.Second, hands.Color, second_pen);
    DrawHandSegment(canvas, cx, cy, hands.Minute, hands.Color, minute_hour_pen, &bounds);
    DrawHandSegment(canvas, cx, cy, hands.Hour, hands.Color, minute_hour_pen, &bounds);
  }
  frame_known_ = true;
  frame_background_ = background;
  frame_dial_version_ = dial_version_;
  frame_hands_ = hands;
  frame_reading_ = reading;
  LastHandsTime = reading;
  return Frame();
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
