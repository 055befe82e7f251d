#include "tests/support/fake_platform.h"

#include <algorithm>
#include <fstream>
#include <utility>

#include "core/dib_pixels.h"
#include "core/error.h"
#include "tests/support/golden.h"

namespace velmora::testing {

void FakePlatform::FireTimer() {
  // As a millisecond timer comes: the delay rounded up, from the reading it was armed at.
  const TTimeFields f = DecodeTime(Now);
  const std::uint64_t ms = ((f.Hour * 60ULL + f.Min) * 60ULL + f.Sec) * 1000ULL + f.MSec;
  const std::uint64_t us = ms * 1000ULL + NowMicro + (armed_delay_us_ + 999ULL) / 1000ULL * 1000ULL;
  FireTimerAt(
      {static_cast<double>(us / 1000ULL) / 86'400'000.0, static_cast<std::uint16_t>(us % 1000ULL)});
}

void FakePlatform::FireTimerAt(TTimeReading now) {
  ASSERT_TRUE(TimerArmed) << "no timer armed";
  Now = now.Time;
  NowMicro = now.Micro;
  TimerArmed = false;
  Events->OnTimer();
}

void FakePlatform::BackendRetriesTimer() {
  if (!owed_timer_ || TimerFails) return;
  Calls.push_back("BackendArmTimer(" + std::to_string((*owed_timer_ + 999U) / 1000U) + ")");
  armed_delay_us_ = *owed_timer_;
  owed_timer_.reset();
  TimerArmed = true;
}

void FakePlatform::PaintNow() {
  // Cleared before painting, so an invalidation made during the paint stays pending.
  Invalidated = false;
  if (FormShown) Paint();
}

void FakePlatform::Cover() {
  FormCovered = true;
}

void FakePlatform::Uncover() {
  FormCovered = false;
  if (FormShown) Paint();
}

void FakePlatform::ChangeScale(double scale, TFormSize size) {
  Calls.push_back("ChangeScale");
  Scale = scale;
  Size = size;
  DeviceSize.reset();
  Events->OnScaleChanged();
}

bool FakePlatform::Called(const std::string& call) const {
  return std::find(Calls.begin(), Calls.end(), call) != Calls.end();
}

void FakePlatform::Paint(const std::vector<TRect>* area) {
  class Screen final : public TPaintTarget {
   public:
    Screen(FakePlatform& fake, const std::vector<TRect>* area) : fake_(fake), area_(area) {}
    TPoint DeviceSize() const override {
      const TFormSize device = fake_.FormDeviceSize();
      return {device.ClientWidth, device.ClientHeight};
    }
    void Present(const TBitmap& frame, std::span<const TRect> changed) override {
      EXPECT_EQ(frame.Width(), fake_.FormDeviceSize().ClientWidth);
      EXPECT_EQ(frame.Height(), fake_.FormDeviceSize().ClientHeight);
      if (fake_.PresentError) throw EVelmoraError(*fake_.PresentError);
      TBitmap& screen = fake_.screen_;
      // A system's paint covers the whole client area; the tick's, the boxes it asked
      // the system for, which are the boxes the face changed.
      // A screen of another size starts out as nothing the face drew.
      if (screen.Width() != frame.Width() || screen.Height() != frame.Height()) {
        screen = TBitmap(frame.Width(), frame.Height());
        for (int y = 0; y < screen.Height(); ++y)
          std::fill(screen.Row(y), screen.Row(y) + screen.Width(), kUnwrittenPixel);
      }
      const std::vector<TRect> all{{0, 0, frame.Width(), frame.Height()}};
      fake_.PresentedBoxes.assign(changed.begin(), changed.end());
      if (area_ != nullptr) {
        EXPECT_EQ(fake_.PresentedBoxes, *area_);
      }
      for (const TRect& box : area_ != nullptr ? *area_ : all) {
        EXPECT_TRUE(box.Left >= 0 && box.Top >= 0 && box.Right <= frame.Width() &&
                    box.Bottom <= frame.Height() && box.Left < box.Right && box.Top < box.Bottom);
        for (int y = std::max(box.Top, 0); y < std::min(box.Bottom, frame.Height()); ++y) {
          const int left = std::max(box.Left, 0);
          const int right = std::min(box.Right, frame.Width());
          if (left < right)
            std::copy(frame.Row(y) + left, frame.Row(y) + right, screen.Row(y) + left);
        }
      }
      fake_.LastFrame = TBitmap(screen.Width(), screen.Height());
      for (int y = 0; y < screen.Height(); ++y) {
        std::transform(screen.Row(y), screen.Row(y) + screen.Width(), fake_.LastFrame.Row(y),
                       &FromDevicePixel);
      }
    }

   private:
    FakePlatform& fake_;
    const std::vector<TRect>* area_;  // null: the whole client area
  };
  PaintTimes.push_back(Now);
  Screen screen(*this, area);
  Painting = true;
  Events->OnPaint(screen);
  Painting = false;
}

void FakePlatform::ModalOpens(const char* what) {
  if (Painting) ADD_FAILURE() << what << " opened inside a paint";
}

void FakePlatform::RunModal() {
  // A quit request ends a box's loop as well: what the script does last is the end.
  if (!WhileModalOpen) return;
  // Taken out before it runs, so a second box opened by the script does not start the same script
  // again. ModalDepth counts such nested boxes.
  const auto script = std::exchange(WhileModalOpen, nullptr);
  ++ModalDepth;
  script(*this);
  --ModalDepth;
}

void FakePlatform::SetApplicationTitle(const std::string& title) {
  Calls.push_back("SetApplicationTitle(" + title + ")");
  Title = title;
}

void FakePlatform::KeepOffTaskbar() {
  Calls.push_back("KeepOffTaskbar");
}

void FakePlatform::ShowApplication() {
  Calls.push_back("ShowApplication");
  AppShown = true;
  AppMinimized = false;
  // Restored, the owner brings back the windows its minimising hid.
  if (std::exchange(FormHiddenByOwner, false)) {
    FormShown = true;
    Paint();
  }
}

void FakePlatform::HideApplication() {
  Calls.push_back("HideApplication");
  AppShown = false;
}

void FakePlatform::MinimizeApplication() {
  Calls.push_back("MinimizeApplication");
  // A repeated minimise is logged but does not reach the form again.
  if (AppMinimized) return;
  AppMinimized = true;
  // As the system does: minimising the application window hides the windows it owns,
  // the clock among them, whether or not anyone listens for the event.
  if (FormShown) {
    FormShown = false;
    FormHiddenByOwner = true;
  }
  // Called after the hiding, so the handler finds the form already hidden. If it calls HideForm,
  // that clears FormHiddenByOwner and a later restore leaves the form hidden.
  Events->OnMinimize();
}

void FakePlatform::RunMessageLoop() {
  Calls.push_back("RunMessageLoop");
  // A quit request posted before the loop runs ends it at its first message.
  if (LoopScript && !Terminated) LoopScript(*this);
}

void FakePlatform::ProcessMessages() {
  Calls.push_back("ProcessMessages");
  std::vector<std::function<void()>> waiting;
  // Messages queued while these run land in the emptied list and wait for the next call, and the
  // loop never walks a vector that is growing.
  waiting.swap(Waiting);
  for (auto& message : waiting) message();
}

void FakePlatform::Terminate() {
  Calls.push_back("Terminate");
  Terminated = true;
}

bool FakePlatform::AnotherInstanceRunning(const std::string& name) {
  Calls.push_back("AnotherInstanceRunning(" + name + ")");
  return OtherInstanceRuns;
}

void FakePlatform::CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                              int clientWidth, int clientHeight) {
  Calls.push_back("CreateForm(" + caption + "," + std::to_string(left) + "," + std::to_string(top) +
                  "," + std::to_string(clientWidth) + "," + std::to_string(clientHeight) + ")");
  // The client size is only logged; paints take theirs from Size. Nothing is shown or painted yet.
  Events = &events;
  Position = {left, top};
}

void FakePlatform::SetFormEllipticRegion(const TRect& box) {
  Calls.push_back("SetFormEllipticRegion(" + std::to_string(box.Left) + "," +
                  std::to_string(box.Top) + "," + std::to_string(box.Right) + "," +
                  std::to_string(box.Bottom) + ")");
}

void FakePlatform::MoveForm(int left, int top) {
  Calls.push_back("MoveForm(" + std::to_string(left) + "," + std::to_string(top) + ")");
  Position = {left, top};
}

void FakePlatform::ShowForm() {
  Calls.push_back("ShowForm");
  FormHiddenByOwner = false;
  // Showing the form while a box is open puts it above that box; BringOpenDialogToFront resets the
  // flag.
  if (ModalDepth > 0) ClockAboveDialog = true;
  FormShown = true;
  Paint();  // a window being shown is painted whole
}

void FakePlatform::HideForm() {
  Calls.push_back("HideForm");
  FormShown = false;
  FormHiddenByOwner = false;  // hidden in its own right: restoring the owner keeps it so
}

void FakePlatform::RepaintForm() {
  Calls.push_back("RepaintForm");
  if (FormShown) Paint();
}

void FakePlatform::RepaintFormArea(std::span<const TRect> changed) {
  Calls.push_back("RepaintFormArea");
  // Both systems paint nothing for no boxes.
  const std::vector<TRect> area(changed.begin(), changed.end());
  if (FormShown && !area.empty()) Paint(&area);
}

// Only marks the form; the paint waits for PaintNow, whereas RepaintForm paints a shown form at
// once.
void FakePlatform::InvalidateForm() {
  Calls.push_back("InvalidateForm");
  Invalidated = true;
}

void FakePlatform::ArmTimer(std::uint32_t delayUs) {
  // A refused arm is kept: the backend tries again on its own.
  owed_timer_ = delayUs;
  if (TimerFails) {
    ++TimerRefusals;
    throw EVelmoraError("Not enough timers available");
  }
  owed_timer_.reset();
  const unsigned ms = (delayUs + 999U) / 1000U;
  Calls.push_back("ArmTimer(" + std::to_string(ms) + ")");
  TimerDelays.push_back(ms);
  TimerDelaysUs.push_back(delayUs);
  armed_delay_us_ = delayUs;
  TimerArmed = true;
}

bool FakePlatform::ShowTrayIcon(const std::string& tip) {
  Calls.push_back("ShowTrayIcon");
  TrayTips.push_back(tip);
  // Shown, or found still there, wherever a tray is.
  IconShown = TrayThere;
  return IconShown;
}

void FakePlatform::RemoveTrayIcon() {
  Calls.push_back("RemoveTrayIcon");
  IconShown = false;
}

void FakePlatform::PopupMenu(const std::vector<std::string>& captions, TPoint at) {
  Calls.push_back("PopupMenu(" + std::to_string(at.X) + "," + std::to_string(at.Y) + ")");
  // The menu comes to the foreground to close on a click elsewhere: over an open box or
  // dialog, since the clock is always on top.
  if (ModalDepth > 0) ClockAboveDialog = true;
  Menus.push_back(captions);
}

void FakePlatform::ShowErrorBox(const std::string& text) {
  ModalOpens("an error box");
  Calls.push_back("ShowErrorBox(" + text + ")");
  ErrorBoxes.push_back(text);
  RunModal();
}

void FakePlatform::ShowMessage(const std::string& text) {
  ModalOpens("a message box");
  Calls.push_back("ShowMessage");
  Messages.push_back(text);
  RunModal();
}

bool FakePlatform::ExecuteColorDialog(TColorDialogState& state) {
  ModalOpens("the colour dialog");
  Calls.push_back("ExecuteColorDialog");
  // Copied before anything alters `state`, so a test sees what the caller passed in.
  ColorDialogOpenedWith.push_back(state);
  // Runs before ColorAnswer is read, so the script can still decide the answer.
  RunModal();
  if (!ColorAnswer) {
    // A user may move the selection about before cancelling; nothing promises that
    // the dialog puts it back.
    state.Color = 0x123456;
    state.CustomColors[0] = 0x123456;
    return false;
  }
  state.Color = *ColorAnswer;
  state.CustomColors[0] = *ColorAnswer;
  return true;
}

bool FakePlatform::ExecuteOpenPictureDialog(TOpenPictureDialogState& state) {
  ModalOpens("the picture dialog");
  Calls.push_back("ExecuteOpenPictureDialog");
  PictureDialogOpenedWith.push_back(state);
  RunModal();
  if (!FileAnswer) {
    // Leaves changed values behind on a cancel, so a caller that keeps the state regardless is
    // exposed.
    state.FileName = "typed then cancelled";
    state.FilterIndex = 4;
    return false;
  }
  state.FileName = *FileAnswer;
  state.FilterIndex = FilterIndexAnswer;
  return true;
}

bool FakePlatform::BringOpenDialogToFront() {
  if (ModalDepth == 0) return false;
  Calls.push_back("BringOpenDialogToFront");
  ClockAboveDialog = false;
  return true;
}

std::string TestFilePath(const std::string& name) {
  return TestOutputDir() + "/" + name;
}

std::string WriteTestFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = TestFilePath(name);
  // Binary mode keeps newline translation from altering the bytes, and an existing file is
  // replaced.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return path;
}

std::vector<std::uint8_t> SolidBmp24(int width, int height, TColor color) {
  // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and gets 16, a
  // width of 4 needs 12 and gets no padding.
  const int row = (width * 3 + 3) / 4 * 4;
  const int image = row * height;
  // The pixels follow a 14-byte file header and a 40-byte info header, hence 54 here and as the
  // pixel offset below.
  const int size = 54 + image;
  std::vector<std::uint8_t> b;
  // Writes the low byte first, as BMP requires; u32 builds on it, low half first.
  auto u16 = [&b](int v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  };
  auto u32 = [&](int v) {
    u16(v & 0xFFFF);
    u16((v >> 16) & 0xFFFF);
  };
  b.push_back('B');
  b.push_back('M');
  u32(size);
  u32(0);
  u32(54);
  u32(40);
  u32(width);
  u32(height);
  u16(1);   // planes
  u16(24);  // bits per pixel
  u32(0);   // BI_RGB
  u32(image);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // BMP stores blue, green, red, the reverse of the usual naming order.
      b.push_back(GetBValue(color));
      b.push_back(GetGValue(color));
      b.push_back(GetRValue(color));
    }
    for (int pad = width * 3; pad < row; ++pad) b.push_back(0);
  }
  return b;
}

}  // namespace velmora::testing
