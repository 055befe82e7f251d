#include "shell/Unit1.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <span>
#include <string_view>
#include <utility>

#include "clock/dial.h"
#include "clock/geometry.h"
#include "clock/tick.h"
#include "core/error.h"
#include "platform/file_read.h"
#include "shell/form_description.h"

#ifndef VELMORA_VERSION
#error "VELMORA_VERSION is passed in by the build"
#endif
#ifndef VELMORA_CONTACT
#error "VELMORA_CONTACT is passed in by the build"
#endif

namespace velmora {

const char* VelmoraVersion() {
  return VELMORA_VERSION;
}

std::string AboutText() {
  return std::string(ApplicationTitleText) + " " + VelmoraVersion() +
         "\nA small analogue desktop clock.\n\n"
         "Written by the Velmora developers.\n"
         "To reach them, or to report a fault, write to " VELMORA_CONTACT ".";
}

TForm1::TForm1(IPlatform& platform, TimeSource time, std::string startPicture)
    : platform_(platform),
      time_(std::move(time)),
      start_picture_(std::move(startPicture)),
      face_(time_) {
  const TDfmObject form = ParseFormDescription(FormResourceTFORM1());
  caption_ = form.String("Caption");
  left_ = form.Integer("Left");
  top_ = form.Integer("Top");
  client_width_ = form.Integer("ClientWidth");
  client_height_ = form.Integer("ClientHeight");

  // The menu's items come in the description's order, each bound by its OnClick name.
  static constexpr std::pair<std::string_view, Handler> kHandlers[] = {
      {"HandleColorClick", &TForm1::HandleColorClick},
      {"BackClick", &TForm1::BackClick},
      {"N1Click", &TForm1::N1Click},
      {"open1Click", &TForm1::open1Click},
      {"exit1Click", &TForm1::exit1Click},
  };
  for (const TDfmObject& item : form.Child("PopupMenu1").Children) {
    if (item.ClassName != "TMenuItem") continue;
    const std::string& onclick = item.Identifier("OnClick");
    const auto it = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                 [&](const auto& h) { return h.first == onclick; });
    if (it == std::end(kHandlers)) {
      throw EVelmoraError("Form description: " + item.Name + ".OnClick names no handler");
    }
    menu_captions_.push_back(item.String("Caption"));
    menu_handlers_.push_back(it->second);
  }

  OpenPictureDialog1.Filter = OpenPictureFilter;
}

bool TForm1::TickShown(TDateTime now) const {
  return shown_reading_ && SameTick(*shown_reading_, now);
}

template <class F>
void TForm1::Reported(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const std::exception& e) {
    platform_.ShowErrorBox(ErrorBoxText(e.what()));
  }
  ReportPaintFailure();
}

void TForm1::ReportPaintFailure() {
  if (!paint_failure_) return;
  const std::string text = ExceptionText(std::exchange(paint_failure_, nullptr));
  // A paint that keeps failing fails at every tick and at every exposure, the box's
  // own among them: one box says it.
  if (text == paint_failure_reported_) return;
  paint_failure_reported_ = text;
  platform_.ShowErrorBox(text);
}

void TForm1::CreateForm() {
  platform_.CreateForm(*this, caption_, left_, top_, client_width_, client_height_);
  FormCreate();
}

void TForm1::FormCreate() {
  Reported([this] { CreationSequence(); });
}

void TForm1::CreationSequence() {
  // The layers follow the real client size in device pixels, which may differ from
  // the design size times the scale.
  const TFormSize device = platform_.FormDeviceSize();
  const double scale = platform_.FormScale();
  face_.Rescale(device.ClientWidth, device.ClientHeight, scale);

  platform_.KeepOffTaskbar();
  CutCircle(device, scale);
  AddTrayIcon();

  // A missing or broken picture is reported but must not stop the clock: the dial is
  // then drawn over a plain square and the rest of the start goes on.
  face_.BackBitmap = TBitmap{};
  Reported([this] { LoadBackBitmap(start_picture_); });
  // Exit, or a close request, may come while the box is open: the program is ending.
  if (ending_) return;
  face_.DrawDial();

  const TTimeReading now = time_();
  ArmNextTick(now);  // enables Timer1; "Not enough timers available" ends the sequence here
  face_.LastHandsTime = now.Time - 0.01;
  minimize_hooked_ = true;
}

void TForm1::LoadBackBitmap(const std::string& path) {
  TReadFile file(FullPathName(path));
  face_.LoadBackBitmap(file);
}

void TForm1::CutCircle(const TFormSize& device, double scale) {
  // The circle sits on the client area's centre, in window coordinates (caption bar
  // and frame counted in), whatever sizes the system gave them.
  const int frame = (device.Width - device.ClientWidth) / 2;
  const int cx = frame + device.ClientWidth / 2;
  const int cy = (device.Height - device.ClientHeight) - frame + device.ClientHeight / 2;
  const int half = ScaledLength(FaceHalfSide, scale);
  platform_.SetFormEllipticRegion({cx - half, cy - half, cx + half, cy + half});
}

void TForm1::FollowScale() {
  const TFormSize device = platform_.FormDeviceSize();
  const double scale = platform_.FormScale();
  // No dial yet (the start picture's box is still open): the creation sequence draws
  // it, at the face's scale by then.
  face_.Rescale(device.ClientWidth, device.ClientHeight, scale);
  CutCircle(device, scale);
  platform_.RepaintForm();
}

void TForm1::AddTrayIcon() {
  tray_wanted_ = true;
  platform_.SetTrayMenu(menu_captions_);
  icon_shown_ = platform_.ShowTrayIcon(platform_.ApplicationTitle());
}

bool TForm1::EnsureTrayIcon() {
  if (!icon_shown_ && tray_wanted_ && !ending_) {
    icon_shown_ = platform_.ShowTrayIcon(platform_.ApplicationTitle());
  }
  return icon_shown_;
}

void TForm1::ArmNextTick(TTimeReading now) {
  try {
    platform_.ArmTimer(NextTickDelayUs(now));
  } catch (const std::exception&) {
    // The tick stays owed: the next event the clock gets tries again, and so does the
    // backend on its own. A refusal is reported once, not at every retry.
    timer_owed_ = true;
    if (timer_refusal_reported_) return;
    timer_refusal_reported_ = true;
    throw;
  }
  timer_owed_ = false;
  timer_refusal_reported_ = false;
}

void TForm1::RetryOwedTick() {
  if (timer_owed_ && !ending_) Reported([this] { ArmNextTick(time_()); });
}

void TForm1::Show() {
  // Between Exit and the end of the loop nothing may come up on the screen.
  if (ending_) return;
  if (!placed_) {
    // Centred on the whole virtual desktop counted from the screen origin; a desktop
    // smaller than the window puts it at 0 on that axis.
    const TFormSize size = platform_.FormSize();
    const TPoint desk = platform_.VirtualDesktopSize();
    platform_.MoveForm(std::max(0, (desk.X - size.Width) / 2),
                       std::max(0, (desk.Y - size.Height) / 2));
    placed_ = true;
  }
  platform_.ShowForm();
}

void TForm1::FormClose() {
  exit1Click();
}

void TForm1::exit1Click() {
  // Set first: ProcessMessages may deliver a "TaskbarCreated" that must not bring the
  // icon back once it is gone.
  ending_ = true;
  platform_.RemoveTrayIcon();
  icon_shown_ = false;
  platform_.ProcessMessages();
  platform_.Terminate();
}

void TForm1::Timer1Timer() {
  // The timer is one-shot, aimed at the next tick boundary to the microsecond, so the
  // face changes as the second does. A system timer may also fire a little early:
  // while the tick on the face has not ended, wait for the rest of it rather than draw
  // it again. So no second shows twice, and none is skipped unless no tick at all fell
  // within it.
  // One reading serves the whole tick: each looks at the time zone again.
  const TTimeReading now = time_();
  // Armed before the paint, so the paint's own time does not delay the next tick, and
  // so a paint that fails cannot stop the clock. A refusal is reported after the paint.
  std::exception_ptr refused;
  try {
    ArmNextTick(now);
  } catch (...) {
    refused = std::current_exception();
  }
  if (!TickShown(now.Time)) face_.Timer1Timer(*this, now.Time);
  if (refused) std::rethrow_exception(refused);
}

void TForm1::Repaint(TLayer /*layer*/) {
  // The layers share one rectangle, and the face's frame knows where the hands were:
  // repainting either layer brings the whole face up to the tick, and only the boxes
  // that changed go to the screen. A window no one can see (hidden, or wholly covered)
  // paints nothing, and its face keeps the hands it last showed: the paint that shows
  // it again composes the whole face afresh.
  std::span<const TRect> changed;
  if (platform_.FormSeen()) {
    try {
      const TFormSize device = platform_.FormDeviceSize();
      changed = face_.ComposeFrame({device.ClientWidth, device.ClientHeight}, platform_.FormColor())
                    .Changed;
      tick_frame_ = true;
    } catch (...) {
      face_.ForgetFrame();
      paint_failure_ = std::current_exception();
    }
  }
  platform_.RepaintFormArea(changed);
  tick_frame_ = false;
  ReportPaintFailure();
}

void TForm1::open1Click() {
  if (ending_) return;
  Show();
  platform_.ShowApplication();
}

void TForm1::HideToTray() {
  // With no icon in the tray nothing would lead back to a hidden clock: try to add it
  // once more, and if that fails too, bring the clock back instead of hiding it.
  if (!EnsureTrayIcon()) {
    open1Click();
    return;
  }
  platform_.HideForm();
  platform_.HideApplication();
}

void TForm1::HandleColorClick() {
  // The dialog works on a copy: a cancel leaves the remembered state untouched.
  TColorDialogState state = ColorDialog1;
  if (!platform_.ExecuteColorDialog(state)) return;
  ColorDialog1 = state;
  face_.HandColor = state.Color;  // shows at the next paint; no repaint asked for
}

void TForm1::BackClick() {
  TOpenPictureDialogState state = OpenPictureDialog1;
  if (!platform_.ExecuteOpenPictureDialog(state)) return;
  OpenPictureDialog1.FileName = state.FileName;
  OpenPictureDialog1.FilterIndex = state.FilterIndex;
  // The load keeps the old picture when it throws, and the throw skips the
  // redraw, so a bad file leaves the face exactly as it was.
  LoadBackBitmap(OpenPictureDialog1.FileName);
  face_.DrawDial();
  platform_.InvalidateForm();
}

void TForm1::N1Click() {
  platform_.ShowMessage(AboutText());
}

void TForm1::OnPaint(TPaintTarget& target) noexcept {
  // Trap: a box opened here would run its own message loop between the system's
  // begin and end of painting. The failure waits for the paint to end: the repaint
  // that asked for it, or else the next event, reports it.
  try {
    // The tick's own paint shows the frame the tick composed; any other (the window
    // shown, uncovered, or its dial drawn anew) composes the whole face afresh.
    const TPoint size = target.DeviceSize();
    const TBitmap& last = face_.Frame().Pixels;
    const bool composed = tick_frame_ && last.Width() == size.X && last.Height() == size.Y;
    const TFrame frame =
        composed ? face_.Frame() : face_.ComposeFrame(size, platform_.FormColor(), true);
    target.Present(frame.Pixels, frame.Changed);
    shown_reading_ = frame.Reading;
    // Painting works again: a failure still waiting is stale, and a new one is news.
    paint_failure_ = nullptr;
    paint_failure_reported_.clear();
  } catch (...) {
    // Nothing of this frame may have reached the screen: the next goes up whole.
    face_.ForgetFrame();
    // Kept as it was thrown: making its text could itself run out of memory.
    paint_failure_ = std::current_exception();
  }
}

void TForm1::OnTimer() {
  Reported([this] { Timer1Timer(); });
}

void TForm1::OnTrayClick() {
  RetryOwedTick();
  Reported([&] {
    // While a box or dialog of the clock is open, a click on the icon is the user
    // looking for it. The menu or the clock would come above it (the clock is always
    // on top), and the menu could start a second dialog over the first.
    if (platform_.BringOpenDialogToFront()) return;
    platform_.PopupMenu(menu_captions_, platform_.CursorPos());
  });
}

void TForm1::OnTrayDoubleClick() {
  RetryOwedTick();
  Reported([&] {
    if (platform_.BringOpenDialogToFront()) return;
    open1Click();
  });
}

void TForm1::OnMenuCommand(int index) {
  RetryOwedTick();
  Reported([&] {
    if (index < 0 || static_cast<std::size_t>(index) >= menu_handlers_.size()) return;
    (this->*menu_handlers_[static_cast<std::size_t>(index)])();
  });
}

void TForm1::OnClose() {
  Reported([this] { FormClose(); });
}

void TForm1::OnMinimize() {
  RetryOwedTick();
  if (!minimize_hooked_) return;
  Reported([this] { HideToTray(); });
}

void TForm1::OnScaleChanged() {
  RetryOwedTick();
  if (ending_) return;
  Reported([this] { FollowScale(); });
}

void TForm1::OnTrayAppeared() {
  RetryOwedTick();
  Reported([this] {
    // A taskbar built anew has none of the old icons: show ours again, unless it is
    // still there.
    if (!tray_wanted_ || ending_) return;
    icon_shown_ = false;
    if (!EnsureTrayIcon() && !platform_.FormVisible()) open1Click();
  });
}

void TForm1::OnTrayGone() {
  RetryOwedTick();
  Reported([this] {
    if (!tray_wanted_ || ending_) return;
    icon_shown_ = false;
    // Nothing leads back to a hidden clock now: it comes back on the screen.
    if (!platform_.FormVisible()) open1Click();
  });
}

}  // namespace velmora
