#include "platform/win32/color_dialog.h"

#include <algorithm>
#include <array>

#include "platform/win32/callback_guard.h"
#include "platform/win32/centering.h"
#include "platform/win32/common_dialogs.h"

namespace velmora::win32 {
namespace {

constexpr WORD kDefineCustomColorsId = 0x2CF;  // the "Define Custom Colors >>" button
// Posted to itself after the dialog has widened to its full form.
constexpr UINT kKeepOnScreen = WM_APP + 1;

UINT_PTR CALLBACK ColorHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  return Guarded<UINT_PTR>(0, [&]() -> UINT_PTR {
    switch (message) {
      case WM_INITDIALOG: {
        const auto* cc = reinterpret_cast<const CHOOSECOLORW*>(lParam);
        const auto clock = reinterpret_cast<HWND>(cc->lCustData);
        SetWindowLongPtrW(dlg, DWLP_USER, static_cast<LONG_PTR>(cc->lCustData));
        PlaceOnClockScreen(dlg, clock);
        return TRUE;  // the dialog's own choice of focus
      }
      case WM_COMMAND:
        // The dialog widens itself on this button after the hook has answered.
        if (LOWORD(wParam) == kDefineCustomColorsId) PostMessageW(dlg, kKeepOnScreen, 0, 0);
        return 0;
      case kKeepOnScreen:
        KeepOnClockScreen(dlg, reinterpret_cast<HWND>(GetWindowLongPtrW(dlg, DWLP_USER)));
        return TRUE;
      default:
        return 0;
    }
  });
}

}  // namespace

bool RunColorDialog(HWND owner, HWND clock, TColorDialogState& state) {
  // The dialog edits a copy, so a cancel leaves the remembered custom colours alone.
  std::array<COLORREF, 16> custom{};
  std::copy(state.CustomColors.begin(), state.CustomColors.end(), custom.begin());
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = state.Color & 0x00FFFFFFu;
  cc.lpCustColors = custom.data();
  // Basic form; the "define custom colours" button stays available.
  cc.Flags = CC_RGBINIT | CC_ENABLEHOOK;
  cc.lpfnHook = ColorHook;
  cc.lCustData = reinterpret_cast<LPARAM>(clock);
  if (!comdlg::PickColor(&cc)) return false;  // cancel, or the dialog could not open
  state.Color = static_cast<TColor>(cc.rgbResult & 0x00FFFFFFu);
  std::copy(custom.begin(), custom.end(), state.CustomColors.begin());
  return true;
}

}  // namespace velmora::win32
