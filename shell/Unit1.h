// The clock window TForm1: its creation sequence, the tick and paints, the tray icon
// and its menu, and the menu's commands. Written against IPlatform only, so every
// path runs under the tests' recording platform as it does on a desktop.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "clock/face.h"
#include "core/datetime.h"
#include "platform/local_time.h"
#include "platform/platform.h"

namespace velmora {

inline constexpr char ApplicationTitleText[] = "Velmora";
inline constexpr char StartPictureFile[] = "aquarius.bmp";
inline constexpr char OpenPictureFilter[] =
    "All (*.bmp;*.ico;*.emf;*.wmf)|*.bmp;*.ico;*.emf;*.wmf|Bitmaps (*.bmp)|*.bmp|"
    "Icons (*.ico)|*.ico|Enhanced Metafiles (*.emf)|*.emf|Metafiles (*.wmf)|*.wmf";

// The version and the About text, with the version CMake passes in.
const char* VelmoraVersion();
std::string AboutText();

class TForm1 final : public TFormEvents, private LayerRepaint {
 public:
  // Reads the embedded form description; throws EVelmoraError if it is malformed.
  explicit TForm1(IPlatform& platform, TimeSource time = &LocalTimeOfDay,
                  std::string startPicture = StartPictureFile);
  // The face's clock reports its readings back to this object.
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  // Application.CreateForm: creates the hidden window from the form description,
  // then runs FormCreate.
  void CreateForm();
  // Shows the clock. The first showing, whenever it comes, centres the window on the
  // virtual desktop; later ones keep the place where it was left.
  void Show();

  // ---- event handlers. FormCreate reports its own errors; the others throw, and the
  // TFormEvents entry points below report what escapes them.
  void FormCreate();
  void FormClose();
  void Timer1Timer();
  void open1Click();
  void exit1Click();
  void HideToTray();
  void HandleColorClick();
  void BackClick();
  void N1Click();

  // ---- TFormEvents
  void OnPaint(TPaintTarget& target) noexcept override;
  void OnTimer() override;
  void OnTrayClick() override;
  void OnTrayDoubleClick() override;
  void OnMenuCommand(int index) override;
  void OnClose() override;
  void OnMinimize() override;
  void OnTrayAppeared() override;
  void OnTrayGone() override;
  void OnScaleChanged() override;

  ClockFace& Face() { return face_; }
  const std::vector<std::string>& MenuCaptions() const { return menu_captions_; }
  bool MinimizeHooked() const { return minimize_hooked_; }
  bool TrayIconShown() const { return icon_shown_; }
  // Exit or close has run: the loop is told to end, and nothing shows any more.
  bool Ending() const { return ending_; }

  TColorDialogState ColorDialog1;
  TOpenPictureDialogState OpenPictureDialog1;

 private:
  using Handler = void (TForm1::*)();

  void Repaint(TLayer layer) override;
  // Runs an event handler and reports what escapes it, then any paint failure that
  // waits for a report.
  template <class F>
  void Reported(F&& f);
  void ReportPaintFailure();
  void CreationSequence();
  // Loads the picture file `path` (relative to the current directory) into the face's
  // BackBitmap; on failure the picture stays as it was.
  void LoadBackBitmap(const std::string& path);
  // Cuts the window to its circle: radius 60 times the scale, on the client area's
  // centre, in device pixels.
  void CutCircle(const TFormSize& device, double scale);
  // The face anew at the window's device size and scale, keeping its picture, colour
  // and last hands reading; the dial drawn again if there was one, the circle cut
  // again, and the face repainted.
  void FollowScale();
  // True when the tick of `now` is the one the face shows already.
  bool TickShown(TDateTime now) const;
  void AddTrayIcon();
  // Shows the icon if it is not shown; true when it is shown.
  bool EnsureTrayIcon();
  // Arms the timer for the next tick after the reading `now`. A refusal leaves the
  // tick owed and throws the first time only.
  void ArmNextTick(TTimeReading now);
  // Arms an owed tick again, if there is one.
  void RetryOwedTick();

  IPlatform& platform_;
  TimeSource time_;
  std::string start_picture_;
  ClockFace face_;

  // From the form description.
  std::string caption_;
  int left_ = 0;
  int top_ = 0;
  int client_width_ = 0;
  int client_height_ = 0;
  std::vector<std::string> menu_captions_;
  std::vector<Handler> menu_handlers_;

  bool tray_wanted_ = false;  // the creation sequence has put the icon up once
  bool icon_shown_ = false;
  bool minimize_hooked_ = false;
  bool placed_ = false;
  bool ending_ = false;
  bool timer_owed_ = false;
  bool timer_refusal_reported_ = false;
  bool tick_frame_ = false;                 // a tick's frame is composed, waiting for its paint
  std::optional<TDateTime> shown_reading_;  // the last shown face's second-hand reading
  std::exception_ptr paint_failure_;        // from a paint, not reported yet
  std::string paint_failure_reported_;      // cleared by a paint that succeeds
};

}  // namespace velmora
