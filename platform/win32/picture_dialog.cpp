#include "platform/win32/picture_dialog.h"

#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/file_filter.h"
#include "core/preview_fit.h"
#include "platform/win32/callback_guard.h"
#include "platform/win32/centering.h"
#include "platform/win32/common_dialogs.h"
#include "platform/win32/dialog_template.h"
#include "platform/win32/large_view.h"
#include "platform/win32/owned_handle.h"
#include "platform/win32/preview_picture.h"
#include "platform/win32/text.h"

namespace velmora::win32 {
namespace {

constexpr WORD kSizeLabelId = 0x7A01;
constexpr WORD kPreviewBoxId = 0x7A02;
constexpr WORD kLargeButtonId = 0x7A03;
constexpr int kMargin = 8;
// Posted to the panel once the dialog has set itself up: the keyboard goes to the
// file name box only after the system has made its own choice of focus.
constexpr UINT kFocusFileName = WM_APP + 1;

// Everything the preview panel of one opening needs; lives on RunOpenPictureDialog's
// stack for the whole dialog.
struct TPreviewPanel {
  HWND label = nullptr;
  HWND box = nullptr;
  HWND button = nullptr;
  int width = 0;  // the panel's column width in pixels
  HWND clock = nullptr;
  TPreviewPicture picture;
};

TPreviewPanel* PanelOf(HWND dlg) {
  return reinterpret_cast<TPreviewPanel*>(GetWindowLongPtrW(dlg, DWLP_USER));
}

// The selected item's full path, as the dialog composes it; empty when it gives none.
std::wstring SelectedPath(HWND fileDialog) {
  std::vector<wchar_t> buffer(MAX_PATH + 1);
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int needed =
        CommDlg_OpenSave_GetFilePathW(fileDialog, buffer.data(), static_cast<int>(buffer.size()));
    if (needed <= 0) return {};
    if (static_cast<std::size_t>(needed) <= buffer.size()) return std::wstring(buffer.data());
    buffer.assign(static_cast<std::size_t>(needed) + 1, L'\0');
  }
  return {};
}

// Lays the panel out as a column right of the file list, from the list's top to its
// bottom; run after the dialog has arranged itself and after every resize, so it
// does not depend on how the system moved the controls.
void LayoutPanel(HWND dlg) {
  TPreviewPanel* panel = PanelOf(dlg);
  if (!panel || !panel->box) return;
  RECT client{};
  GetClientRect(dlg, &client);
  HWND fileDialog = GetParent(dlg);
  HWND view = FindWindowExW(fileDialog, nullptr, L"SHELLDLL_DefView", nullptr);
  if (!view) view = GetDlgItem(fileDialog, lst1);
  RECT list{client.left, client.top + kMargin, client.right, client.bottom - kMargin};
  if (view) {
    GetWindowRect(view, &list);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&list), 2);
  }
  const int right = client.right - kMargin;
  const int left = std::max<int>(right - panel->width, static_cast<int>(list.right) + kMargin);
  const int width = std::max(right - left, 1);

  int lineHeight = 16;
  if (const TWindowDc dc(dlg); dc) {
    const TSelection font(dc.Get(),
                          reinterpret_cast<HGDIOBJ>(SendMessageW(panel->label, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc.Get(), &metrics)) lineHeight = metrics.tmHeight + 2;
  }
  const int buttonHeight = lineHeight + 9;
  const int top = list.top;
  const int bottom = std::max<int>(list.bottom, top + lineHeight + buttonHeight + 40);
  HDWP moves = BeginDeferWindowPos(3);
  if (moves)
    moves = DeferWindowPos(moves, panel->label, nullptr, left, top, width, lineHeight,
                           SWP_NOZORDER | SWP_NOACTIVATE);
  if (moves)
    moves = DeferWindowPos(moves, panel->box, nullptr, left, top + lineHeight + 4, width,
                           bottom - buttonHeight - 6 - (top + lineHeight + 4),
                           SWP_NOZORDER | SWP_NOACTIVATE);
  if (moves)
    moves = DeferWindowPos(moves, panel->button, nullptr, left, bottom - buttonHeight, width,
                           buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  if (moves) EndDeferWindowPos(moves);
  InvalidateRect(panel->box, nullptr, TRUE);
}

void UpdatePreview(HWND dlg, const std::wstring& path) {
  TPreviewPanel* panel = PanelOf(dlg);
  if (!panel) return;
  panel->picture.Load(path);
  const std::wstring text =
      Utf8ToWide(PictureSizeText(panel->picture.Width(), panel->picture.Height()));
  SetWindowTextW(panel->label, text.c_str());
  EnableWindow(panel->button, panel->picture.Empty() ? FALSE : TRUE);
  InvalidateRect(panel->box, nullptr, TRUE);
}

void DrawPreviewBox(const TPreviewPanel& panel, const DRAWITEMSTRUCT& item) {
  RECT r = item.rcItem;
  FillRect(item.hDC, &r, GetSysColorBrush(COLOR_WINDOW));
  DrawEdge(item.hDC, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  InflateRect(&r, -2, -2);
  const TRect fit = FitPicture(panel.picture.Width(), panel.picture.Height(), FromRect(r));
  panel.picture.Draw(item.hDC, ToRect(fit));
}

HWND CreateChild(HWND dlg, const wchar_t* windowClass, const wchar_t* text, DWORD style, WORD id,
                 HFONT font) {
  HWND child = CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 1, 1, dlg,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               GetModuleHandleW(nullptr), nullptr);
  if (child && font) SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

void FocusFileName(HWND fileDialog) {
  HWND name = GetDlgItem(fileDialog, cmb13);
  if (!name || !IsWindowVisible(name)) name = GetDlgItem(fileDialog, edt1);
  // WM_NEXTDLGCTL rather than SetFocus, so the dialog also remembers the control as
  // the one to give the keyboard back to when it is activated again.
  if (name) SendMessageW(fileDialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(name), TRUE);
}

// A file dialog made narrower to fit a small screen moves its own controls but may leave
// the panel's column as wide as before, reaching past the dialog's edge: the column is
// cut back to the dialog's client area (its WM_SIZE lays the panel out again).
void KeepPanelInside(HWND dlg) {
  RECT parent{};
  GetClientRect(GetParent(dlg), &parent);
  RECT mine{};
  GetWindowRect(dlg, &mine);
  MapWindowPoints(nullptr, GetParent(dlg), reinterpret_cast<POINT*>(&mine), 2);
  if (mine.right <= parent.right) return;
  SetWindowPos(dlg, nullptr, 0, 0, std::max<int>(parent.right - mine.left, 1),
               mine.bottom - mine.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  LayoutPanel(dlg);
}

UINT_PTR HandleHookMessage(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
      auto* panel = reinterpret_cast<TPreviewPanel*>(ofn->lCustData);
      // The template is exactly the standard controls' marker plus the panel's
      // column, so the column's width is what the template adds to the marker.
      RECT client{};
      RECT marker{};
      GetClientRect(dlg, &client);
      if (HWND stc = GetDlgItem(dlg, stc32)) {
        GetWindowRect(stc, &marker);
        MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&marker), 2);
      }
      panel->width = std::max<int>(client.right - marker.right - 2 * kMargin, 40);
      // Controls start right of the marker so the system shifts them right of the
      // standard controls; LayoutPanel then places them exactly.
      const auto font = reinterpret_cast<HFONT>(SendMessageW(GetParent(dlg), WM_GETFONT, 0, 0));
      panel->label =
          CreateChild(dlg, L"STATIC", L"(none)", SS_CENTER | SS_NOPREFIX, kSizeLabelId, font);
      panel->box = CreateChild(dlg, L"STATIC", L"", SS_OWNERDRAW, kPreviewBoxId, font);
      panel->button = CreateChild(dlg, L"BUTTON", L"Show larger",
                                  BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED, kLargeButtonId, font);
      for (HWND child : {panel->label, panel->box, panel->button}) {
        if (child)
          SetWindowPos(child, nullptr, marker.right + kMargin, 0, 1, 1,
                       SWP_NOZORDER | SWP_NOACTIVATE);
      }
      // FALSE: the panel takes no focus; the file name box gets it (kFocusFileName).
      return FALSE;
    }
    case kFocusFileName:
      FocusFileName(GetParent(dlg));
      return TRUE;
    case WM_NOTIFY: {
      const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
      switch (notify->hdr.code) {
        case CDN_INITDONE:
          LayoutPanel(dlg);
          if (const TPreviewPanel* panel = PanelOf(dlg)) {
            PlaceOnClockScreen(GetParent(dlg), panel->clock);
            KeepPanelInside(dlg);
          }
          PostMessageW(dlg, kFocusFileName, 0, 0);
          break;
        case CDN_SELCHANGE:
          UpdatePreview(dlg, SelectedPath(GetParent(dlg)));
          break;
        case CDN_FOLDERCHANGE:
          UpdatePreview(dlg, {});
          break;
        default:
          break;
      }
      return 0;
    }
    case WM_SIZE:
      LayoutPanel(dlg);
      return 0;
    case WM_DRAWITEM: {
      const TPreviewPanel* panel = PanelOf(dlg);
      if (wParam != kPreviewBoxId || !panel) return 0;
      DrawPreviewBox(*panel, *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    }
    case WM_COMMAND: {
      const TPreviewPanel* panel = PanelOf(dlg);
      if (LOWORD(wParam) != kLargeButtonId || HIWORD(wParam) != BN_CLICKED || !panel) return 0;
      if (!panel->picture.Empty()) ShowLargeView(GetParent(dlg), panel->picture);
      return TRUE;
    }
    default:
      return 0;
  }
}

UINT_PTR CALLBACK OpenPictureHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  // The panel is known from WM_INITDIALOG on, the first message the hook handles.
  if (message == WM_INITDIALOG) {
    const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
    SetWindowLongPtrW(dlg, DWLP_USER, static_cast<LONG_PTR>(ofn->lCustData));
  }
  try {
    return HandleHookMessage(dlg, message, wParam, lParam);
  } catch (...) {
    // A preview that failed says so in its size line, where the user is looking; the
    // dialog stays usable. Without the line yet, it is reported after the dialog.
    std::string text = CurrentErrorText();
    TPreviewPanel* panel = PanelOf(dlg);
    if (panel && panel->label) {
      std::wstring wide;
      try {
        wide = Utf8ToWide(text);
      } catch (...) {
        wide = L"Out of memory";
      }
      panel->picture.Clear();
      SetWindowTextW(panel->label, wide.c_str());
      EnableWindow(panel->button, FALSE);
      InvalidateRect(panel->box, nullptr, TRUE);
    } else {
      KeepEscapedError(std::move(text));
    }
    return 0;
  }
}

}  // namespace

bool RunOpenPictureDialog(HWND owner, HWND clock, TOpenPictureDialogState& state) {
  // The system wants "name\0pattern\0...\0\0"; std::wstring adds the last NUL itself.
  const std::vector<TFilterEntry> entries = ParseFilter(state.Filter);
  std::wstring filter;
  for (const TFilterEntry& entry : entries) {
    filter += Utf8ToWide(entry.Name);
    filter += L'\0';
    filter += Utf8ToWide(entry.Pattern);
    filter += L'\0';
  }

  // Room for long paths; a name that does not fit starts the dialog empty.
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring last = Utf8ToWide(state.FileName);
  if (last.size() < file.size()) std::copy(last.begin(), last.end(), file.begin());

  // The standard controls' marker (stc32) followed by a column for the panel, in
  // dialog units; the panel's controls are created in the hook.
  constexpr short kMarkerWidth = 1;
  constexpr short kPanelWidth = 110;
  constexpr short kHeight = 60;
  TDialogTemplate panelTemplate(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | DS_3DLOOK | DS_CONTROL,
                                kMarkerWidth + kPanelWidth, kHeight);
  panelTemplate.AddStatic(stc32, WS_CHILD, 0, 0, kMarkerWidth, kHeight);
  const TOwnedGlobal templateBlock = panelTemplate.CopyToGlobal();
  TPreviewPanel panel;
  panel.clock = clock;

  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = owner;
  ofn.lpstrFilter = entries.empty() ? nullptr : filter.c_str();
  const int count = static_cast<int>(entries.size());
  ofn.nFilterIndex = static_cast<DWORD>(count == 0 ? 0 : std::clamp(state.FilterIndex, 1, count));
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
  const DWORD previewFlags = OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
  if (templateBlock) {
    // With OFN_ENABLETEMPLATEHANDLE, hInstance carries the template block, not a module.
    ofn.Flags |= previewFlags;
    ofn.hInstance = static_cast<HINSTANCE>(templateBlock.Get());
    ofn.lpfnHook = OpenPictureHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&panel);
  }

  BOOL confirmed = comdlg::OpenFileName(&ofn);
  if (!confirmed) {
    const DWORD error = comdlg::ExtendedError();
    if (error == FNERR_INVALIDFILENAME && file[0] != L'\0') {
      // The remembered name is refused as a start (its folder may be gone): start empty.
      file[0] = L'\0';
      confirmed = comdlg::OpenFileName(&ofn);
    } else if ((ofn.Flags & previewFlags) != 0 &&
               ((error >= 0x0001 && error <= 0x0FFF) || error == CDERR_DIALOGFAILURE)) {
      // A set-up failure (CDERR_*): the dialog would not take the panel. Better a
      // dialog without the preview than none.
      ofn.Flags &= ~previewFlags;
      ofn.hInstance = nullptr;
      ofn.lpfnHook = nullptr;
      confirmed = comdlg::OpenFileName(&ofn);
    }
  }
  if (!confirmed) return false;
  state.FileName = WideToUtf8(std::wstring(file.data()));
  if (count > 0) state.FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

}  // namespace velmora::win32
