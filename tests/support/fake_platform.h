// A recording stand-in for the desktop: every command the shell gives is logged in
// order, queries and dialogs answer from settable fields, and the clock is a plain
// value the test moves. Paints are synchronous and keep the last composed frame.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/bitmap.h"
#include "core/datetime.h"
#include "core/error.h"
#include "platform/platform.h"

namespace velmora::testing {

// The window's own background colour, as the fake answers it.
inline constexpr TColor FakeBtnFace = 0xF0F0F0;

class FakePlatform final : public IPlatform {
 public:
  // ---- answers
  bool OtherInstanceRuns = false;
  bool StartMinimised = false;         // started to run minimised
  TFormSize Size{129, 139, 123, 117};  // 3-pixel frame, 16-pixel small caption
  // The display scale of the window's monitor.
  double Scale = 1.0;
  // Set: the window's sizes in device pixels differ from its window coordinates (as on
  // Qt, where those are logical pixels); unset, both are Size (as on Windows).
  std::optional<TFormSize> DeviceSize;
  TPoint Desktop{1920, 1080};
  TPoint Cursor{1700, 1050};
  bool TrayThere = true;                  // false: no tray (yet) to show the icon in
  bool TimerFails = false;                // the system gives no timer: ArmTimer throws
  std::optional<TColor> ColorAnswer;      // nullopt: the user cancels
  std::optional<std::string> FileAnswer;  // nullopt: the user cancels
  int FilterIndexAnswer = 1;
  TDateTime Now = 0.0;
  std::uint16_t NowMicro = 0;  // microseconds past Now's millisecond
  // Set: reading the clock fails while a paint runs, with this message.
  std::optional<std::string> PaintClockError;
  // Set: putting the composed face on the screen fails, with this message.
  std::optional<std::string> PresentError;
  // Runs inside RunMessageLoop, standing for what the user does meanwhile.
  std::function<void(FakePlatform&)> LoopScript;
  // Runs inside the next box or dialog while it is open, standing for what the user
  // does meanwhile; used once.
  std::function<void(FakePlatform&)> WhileModalOpen;
  // Messages already waiting: ProcessMessages handles them.
  std::vector<std::function<void()>> Waiting;

  // ---- records
  std::vector<std::string> Calls;
  std::vector<std::string> TrayTips;         // the tip of each showing of the icon
  std::vector<unsigned> TimerDelays;         // each arm that took, as a millisecond timer sets it
  std::vector<std::uint32_t> TimerDelaysUs;  // the same, as asked for
  int Readings = 0;                          // of the clock, by anyone
  int TimerRefusals = 0;
  std::vector<std::string> ErrorBoxes;
  std::vector<std::string> Messages;
  std::vector<std::vector<std::string>> Menus;
  // The captions handed over for the icon's menu, and whether the icon was up by then.
  std::vector<std::string> TrayMenu;
  bool IconShownWhenTrayMenuSet = false;
  std::vector<TColorDialogState> ColorDialogOpenedWith;
  std::vector<TOpenPictureDialogState> PictureDialogOpenedWith;
  std::vector<TDateTime> PaintTimes;  // Now at each paint
  // What the screen shows of the client area: each paint puts up what it covers, the
  // system's the whole area, the tick's only the boxes it names.
  TBitmap LastFrame;
  std::vector<TRect> PresentedBoxes;  // the boxes the last paint named

  // ---- state
  TFormEvents* Events = nullptr;
  std::string Title;
  TPoint Position{};
  bool FormShown = false;
  // Shown but wholly covered by other windows, as the system says: see Uncover.
  bool FormCovered = false;
  bool AppMinimized = false;
  bool AppShown = false;
  bool FormHiddenByOwner = false;  // hidden with the minimised application window
  bool IconShown = false;
  bool TimerArmed = false;
  bool Invalidated = false;
  bool Terminated = false;
  bool Painting = false;  // between the system's begin and end of a paint
  int ModalDepth = 0;     // boxes and dialogs open, nested
  // The clock was raised, or made the foreground, while a box or dialog was open: it
  // now covers that box, since the clock is always on top.
  bool ClockAboveDialog = false;

  TimeSource Clock() {
    return [this] {
      ++Readings;
      if (Painting && PaintClockError) throw EVelmoraError(*PaintClockError);
      return TTimeReading{Now, NowMicro};
    };
  }
  // The armed one-shot timer comes due: the clock has moved on by its delay, rounded up
  // to the millisecond as a system's timer takes it.
  void FireTimer();
  // The armed timer fires with the clock reading `now`, early, late or after the
  // clock was set, as a script of readings has it.
  void FireTimerAt(TTimeReading now);
  // The backend's own retry of a refused arm comes round, with no event to the shell:
  // the timer is armed with the delay last asked for, unless timers still fail.
  void BackendRetriesTimer();
  // The paint the system sends for an invalidated or uncovered window.
  void PaintNow();
  // The system says the window is wholly covered, or no longer: once it can be seen
  // again the backend has it painted whole.
  void Cover();
  void Uncover();
  // The window moves to a monitor of scale `scale`, or the scale changes, and the
  // system gives it `size` (window coordinates and device pixels alike): the clock is
  // told after the window has its new size.
  void ChangeScale(double scale, TFormSize size);
  bool Called(const std::string& call) const;

  // ---- IPlatform
  void SetApplicationTitle(const std::string& title) override;
  std::string ApplicationTitle() const override { return Title; }
  void KeepOffTaskbar() override;
  void ShowApplication() override;
  void HideApplication() override;
  bool StartsMinimised() const override { return StartMinimised; }
  void MinimizeApplication() override;
  void RunMessageLoop() override;
  void ProcessMessages() override;
  void Terminate() override;
  bool AnotherInstanceRunning(const std::string& name) override;
  void CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                  int clientWidth, int clientHeight) override;
  TFormSize FormSize() const override { return Size; }
  TFormSize FormDeviceSize() const override { return DeviceSize.value_or(Size); }
  double FormScale() const override { return Scale; }
  void SetFormEllipticRegion(const TRect& box) override;
  void MoveForm(int left, int top) override;
  void ShowForm() override;
  void HideForm() override;
  bool FormVisible() const override { return FormShown; }
  bool FormSeen() const override { return FormShown && !FormCovered; }
  TColor FormColor() const override { return FakeBtnFace; }
  void RepaintForm() override;
  void RepaintFormArea(std::span<const TRect> changed) override;
  void InvalidateForm() override;
  TPoint VirtualDesktopSize() const override { return Desktop; }
  void ArmTimer(std::uint32_t delayUs) override;
  bool ShowTrayIcon(const std::string& tip) override;
  void RemoveTrayIcon() override;
  TPoint CursorPos() const override { return Cursor; }
  void SetTrayMenu(const std::vector<std::string>& captions) override {
    TrayMenu = captions;
    IconShownWhenTrayMenuSet = IconShown;
  }
  void PopupMenu(const std::vector<std::string>& captions, TPoint at) override;
  void ShowErrorBox(const std::string& text) override;
  void ShowMessage(const std::string& text) override;
  bool ExecuteColorDialog(TColorDialogState& state) override;
  bool ExecuteOpenPictureDialog(TOpenPictureDialogState& state) override;
  bool BringOpenDialogToFront() override;

 private:
  // A paint as the system sends it: the shell composes and presents, and LastFrame
  // keeps what reached the screen.
  // `area`: the boxes a repaint asked for; null, the whole client area.
  void Paint(const std::vector<TRect>* area = nullptr);
  // A box or dialog opened inside a paint is a fault: the system is between begin and
  // end of painting, and the box's own loop paints on top of that.
  void ModalOpens(const char* what);
  // The box or dialog's own message loop, until the user closes it.
  void RunModal();

  std::uint32_t armed_delay_us_ = 0;
  TBitmap screen_;  // the client area on the screen, in the device's pixel order
  std::optional<std::uint32_t> owed_timer_;
};

// ---- small files for the picture paths

// The path of `name` in the running test's own folder.
std::string TestFilePath(const std::string& name);
// Writes `bytes` to a file named `name` in the running test's own folder; returns its path.
std::string WriteTestFile(const std::string& name, const std::vector<std::uint8_t>& bytes);
// A bottom-up 24-bit Windows bitmap filled with one colour.
std::vector<std::uint8_t> SolidBmp24(int width, int height, TColor color);

}  // namespace velmora::testing
