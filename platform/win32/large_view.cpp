#include "platform/win32/large_view.h"

#include <algorithm>
#include <string>

#include "core/error.h"
#include "core/preview_fit.h"
#include "platform/win32/callback_guard.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/paint_scope.h"

namespace velmora::win32 {
namespace {

// Answers TRUE or FALSE and never -1, which LargeViewProc reserves for a caught exception.
INT_PTR HandleViewMessage(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      const auto* picture = reinterpret_cast<const TPreviewPicture*>(lParam);
      // Full size, or shrunk to the work area of the screen the dialog is on.
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      // For a popup, GetParent gives the owner, so the view opens on the owner's screen.
      GetMonitorInfoW(MonitorFromWindow(GetParent(dlg), MONITOR_DEFAULTTONEAREST), &monitor);
      const RECT work = monitor.rcWork;
      const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE));
      const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE));
      RECT frame{0, 0, 0, 0};
      // Adjusting an empty rectangle leaves the frame alone: -3 to 3 across means 6 pixels, so a
      // work area 1920 wide has room for 1914.
      AdjustWindowRectEx(&frame, style, FALSE, exStyle);
      const TRect room{0, 0, (work.right - work.left) - (frame.right - frame.left),
                       (work.bottom - work.top) - (frame.bottom - frame.top)};
      const TRect fit = FitPicture(picture->Width(), picture->Height(), room);
      // At least 1 by 1, so an empty fit still gives a client area.
      RECT outer{0, 0, std::max(fit.Right - fit.Left, 1), std::max(fit.Bottom - fit.Top, 1)};
      AdjustWindowRectEx(&outer, style, FALSE, exStyle);
      const int w = outer.right - outer.left;
      const int h = outer.bottom - outer.top;
      SetWindowPos(dlg, nullptr, work.left + ((work.right - work.left) - w) / 2,
                   work.top + ((work.bottom - work.top) - h) / 2, w, h,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      const std::wstring title =
          std::to_wstring(picture->Width()) + L" x " + std::to_wstring(picture->Height());
      SetWindowTextW(dlg, title.c_str());
      return TRUE;
    }
    case WM_ERASEBKGND:
      return TRUE;  // WM_PAINT covers the whole client area
    case WM_PAINT: {
      const auto* picture =
          reinterpret_cast<const TPreviewPicture*>(GetWindowLongPtrW(dlg, DWLP_USER));
      const TPaintScope paint(dlg);
      HDC dc = paint.Dc();
      RECT client{};
      GetClientRect(dlg, &client);
      // Nothing was erased before, and the picture may not fill the client area.
      FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
      if (picture) {
        picture->Draw(dc,
                      ToRect(FitPicture(picture->Width(), picture->Height(), FromRect(client))));
      }
      return TRUE;
    }
    case WM_LBUTTONUP:
      EndDialog(dlg, IDOK);
      return TRUE;
    // Esc and the close box both arrive as IDCANCEL, Enter as IDOK.
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dlg, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK LargeViewProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  const INT_PTR result =
      Guarded<INT_PTR>(-1, [&] { return HandleViewMessage(dlg, message, wParam, lParam); });
  if (result != -1) return result;
  // The view cannot go on as it should: close it; the error is raised to the caller.
  EndDialog(dlg, IDCANCEL);
  return TRUE;
}

}  // namespace

void ShowLargeView(HWND owner, const TPreviewPicture& picture) {
  // The preview holds its bitmap reduced to its own box: the view reads the file again,
  // reduced to the work area it may fill at most.
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor);
  TPreviewPicture large;
  large.Load(picture.Path(), std::max<int>(monitor.rcWork.right - monitor.rcWork.left, 1),
             std::max<int>(monitor.rcWork.bottom - monitor.rcWork.top, 1));
  const TPreviewPicture& shown = large.Empty() ? picture : large;
  const TDialogTemplate view(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 100, 100);
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), view.Get(), owner, LargeViewProc,
                          reinterpret_cast<LPARAM>(&shown));
  // Raised here, outside the view's frames, for the caller's own guard.
  std::string error = TakeEscapedError();
  if (!error.empty()) throw EVelmoraError(error);
}

}  // namespace velmora::win32
