// The clock face as three stacked layers: the retained dial (Image1), the second
// hand (PaintBox1) and the minute and hour hands (PaintBox2), plus the tick that
// keeps them current.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "clock/hands.h"
#include "core/bitmap.h"
#include "core/canvas.h"
#include "core/datetime.h"
#include "core/file_read.h"
#include "core/types.h"

namespace velmora {

inline constexpr int DesignClientWidth = 123;
inline constexpr int DesignClientHeight = 117;

enum class TLayer { PaintBox1, PaintBox2 };

// The window side of a repaint: a shown window recomposes the whole face (the layers
// share one rectangle) before Repaint returns; a hidden one paints nothing.
class LayerRepaint {
 public:
  virtual ~LayerRepaint() = default;
  virtual void Repaint(TLayer layer) = 0;
};

// One composition of the face: the whole client area, and the reading its second hand
// was drawn from.
struct TComposed {
  const TBitmap& Surface;
  TDateTime Reading;
};

// The frame the window shows, in the device's pixel order (ToDevicePixel): the whole
// client area as it now is, the boxes of it that differ from the frame before (all of
// it after anything but the hands changed), and the reading its hands were drawn from.
struct TFrame {
  const TBitmap& Pixels;
  std::span<const TRect> Changed;
  TDateTime Reading;
};

class ClockFace {
 public:
  // `scale` is the display's: the client size is then in device pixels, and the dial
  // and hands are drawn at that scale.
  explicit ClockFace(TimeSource time, int clientWidth = DesignClientWidth,
                     int clientHeight = DesignClientHeight, double scale = 1.0);

  TColor HandColor = clBlack;
  // The exact reading the minute and hour hands were last drawn from.
  TDateTime LastHandsTime = 0.0;
  TBitmap BackBitmap;

  int ClientWidth() const { return client_width_; }
  int ClientHeight() const { return client_height_; }
  double Scale() const { return scale_; }

  // The dial layer's retained surface. The first request creates it white at the
  // client size; later requests return the same surface.
  TBitmap& Image1();
  bool HasDial() const { return !image1_.Empty(); }

  // Reads the picture in `file` into BackBitmap, keeping only the pixels the dial can
  // show; on failure BackBitmap stays as it was.
  void LoadBackBitmap(TReadableFile& file);

  // Paints the dial into Image1 from BackBitmap.
  void DrawDial();

  // The face for another client size (device pixels) and display scale: the picture,
  // the hands' colour and their last reading stay; the dial is drawn again at the new
  // scale if there was one.
  void Rescale(int clientWidth, int clientHeight, double scale);

  // Composes the whole client area of `size` device pixels, as the window shows it:
  // `background` (the window's own colour) wherever no dial reaches, all of it until the
  // first dial is drawn; the dial; then, unless `hands` is false, the hands as PaintFace
  // draws them. The surface is kept from one composition to the next.
  TComposed Compose(TPoint size, TColor background, bool hands = true);

  // Brings the window's frame of `size` device pixels up to the time of the running tick
  // (else of a reading taken now), in the device's pixel order, composing only what
  // changed: the boxes of the old and the new place of each hand that moved (the second
  // hand each second, the minute and hour hands when they move) or whose colour
  // changed. A new size, background, dial or scale, a forgotten frame, or `whole`
  // composes all of it. Either way the frame equals a face Compose makes for that
  // reading, pixel for pixel. Records LastHandsTime, as a paint of the hands does.
  TFrame ComposeFrame(TPoint size, TColor background, bool whole = false);
  // The last frame composed, as ComposeFrame returned it.
  TFrame Frame() const { return {frame_, changed_, frame_reading_}; }
  // The frame did not reach the screen: the next one is composed whole.
  void ForgetFrame() { frame_known_ = false; }

  // Composes the whole face onto `target` in stacking order: the dial (if one was
  // ever drawn), then the second hand, then the minute and hour hands, all from one
  // reading: the running tick's, else one taken for this paint. Returns that reading.
  TDateTime PaintFace(TBitmap& target);
  void PaintBox1Paint(TCanvas& canvas, TDateTime t);
  void PaintBox2Paint(TCanvas& canvas, TDateTime t);

  // One tick at the reading `now`: the repaints it asks for draw from `now`, and the
  // minute rule compares `now`, so the clock is read once a tick. Keeps no count of its
  // own: positions come from the tick's reading, so late or merged ticks never drift.
  void Timer1Timer(LayerRepaint& layers, TDateTime now);

 private:
  // The running tick's reading, else a fresh one.
  TDateTime Reading() const;

  TimeSource time_;
  int client_width_;
  int client_height_;
  double scale_;
  TBitmap image1_;
  THandPoints hand_points_;
  TBitmap surface_;  // the last composition

  // What the window's frame shows, to tell what the next one changes.
  struct TShownHands {
    THandSegment Second, Minute, Hour;
    TColor Color = 0;
  };
  // Puts the dial (or `background` where none reaches) back into `box` of the frame,
  // or into columns left to right (excluded) of its row y.
  void RestoreDial(const TRect& box, TColor background);
  void RestoreRow(int y, int left, int right, TColor background);
  // Puts the dial back under every pixel a hand drawn at `hand` with a pen `pen` wide
  // covered (a few more at most), and nowhere else.
  void RestoreUnderHand(const THandSegment& hand, int pen, TColor background);
  void AddChange(const TRect& box);

  TBitmap frame_;  // in the device's pixel order
  std::vector<TRect> changed_;
  TDateTime frame_reading_ = 0.0;
  bool frame_known_ = false;
  TColor frame_background_ = 0;
  unsigned dial_version_ = 0;  // moves on at every change of the dial or the scale
  unsigned frame_dial_version_ = 0;
  TShownHands frame_hands_;
  // Set while a tick runs: what its paints draw.
  std::optional<TDateTime> tick_reading_;
};

}  // namespace velmora
