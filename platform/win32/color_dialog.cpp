#include "platform/win32/color_dialog.h"

#include <algorithm>
#include <array>

#include "platform/win32/common_dialogs.h"

namespace velmora::win32 {

bool RunColorDialog(HWND owner, TColorDialogState& state) {
  // The dialog edits a copy, so a cancel leaves the remembered custom colours alone.
  std::array<COLORREF, 16> custom{};
  std::copy(state.CustomColors.begin(), state.CustomColors.end(), custom.begin());
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = owner;
  cc.rgbResult = state.Color & 0x00FFFFFFu;
  cc.lpCustColors = custom.data();
  cc.Flags = CC_RGBINIT;  // basic form; the "define custom colours" button stays available
  if (!comdlg::PickColor(&cc)) return false;  // cancel, or the dialog could not open
  state.Color = static_cast<TColor>(cc.rgbResult & 0x00FFFFFFu);
  std::copy(custom.begin(), custom.end(), state.CustomColors.begin());
  return true;
}

}  // namespace velmora::win32
