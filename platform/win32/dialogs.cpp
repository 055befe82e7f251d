// The colour dialog, the picture-open dialog with its preview panel, and the centred
// message box. Everything runs on the user-interface thread inside the dialogs' own
// modal loops.
#include "platform/win32/dialogs.h"

#include <commdlg.h>
#include <dlgs.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "core/limits.h"
#include "platform/win32/picture_preview.h"
#include "platform/win32/text.h"

namespace velmora::win32 {
namespace {

// ---------------------------------------------------------------- in-memory dialog templates

// Builds a DLGTEMPLATE with static items, so no resource script is needed. Layout of
// the block: header, menu, class, title; then each item DWORD-aligned with its class
// given as an atom. The block's storage comes from operator new, so it starts aligned.
class TDialogTemplate {
 public:
  TDialogTemplate(DWORD style, short cx, short cy) {
    PushDword(style);
    PushDword(0);  // extended style
    countAt_ = words_.size();
    PushWord(0);  // item count, patched by AddStatic
    PushShort(0);
    PushShort(0);
    PushShort(cx);
    PushShort(cy);
    PushWord(0);  // no menu
    PushWord(0);  // the default dialog class
    PushWord(0);  // no title
  }

  void AddStatic(WORD id, DWORD style, short x, short y, short cx, short cy) {
    if (words_.size() % 2 != 0) PushWord(0);
    PushDword(style);
    PushDword(0);
    PushShort(x);
    PushShort(y);
    PushShort(cx);
    PushShort(cy);
    PushWord(id);
    PushWord(0xFFFF);  // class by atom:
    PushWord(0x0082);  // "Static"
    PushWord(0);       // no text
    PushWord(0);       // no creation data
    ++words_[countAt_];
  }

  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

  // A copy in fixed global memory, whose handle is also its address: what
  // OFN_ENABLETEMPLATEHANDLE expects in hInstance, whichever way the system reads the
  // handle (locking it, or taking it as the template's address). Free with GlobalFree.
  HGLOBAL CopyToGlobal() const {
    const std::size_t bytes = words_.size() * sizeof(WORD);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes);
    if (block) std::memcpy(block, words_.data(), bytes);
    return block;
  }

 private:
  void PushWord(WORD w) { words_.push_back(w); }
  void PushShort(short s) { words_.push_back(static_cast<WORD>(s)); }
  void PushDword(DWORD d) {
    words_.push_back(LOWORD(d));
    words_.push_back(HIWORD(d));
  }

  std::vector<WORD> words_;
  std::size_t countAt_ = 0;
};

// ---------------------------------------------------------------- the previewed picture

// Metafiles are read whole into memory for the conversion; larger ones get no preview.
constexpr std::uint64_t kMaxMetafileBytes = 64ull << 20;

// Reads up to `limit` bytes from the file's current position.
std::vector<std::uint8_t> ReadHead(HANDLE file, std::size_t limit) {
  std::vector<std::uint8_t> bytes(limit);
  std::size_t filled = 0;
  while (filled < limit) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(limit - filled, 1u << 20));
    if (!ReadFile(file, bytes.data() + filled, want, &got, nullptr) || got == 0) break;
    filled += got;
  }
  bytes.resize(filled);
  return bytes;
}

// Owns the one GDI object a preview holds: a bitmap, an icon or an enhanced metafile
// (a Windows metafile is converted to one on loading). Releases it on every reload
// and at destruction.
class TPreviewPicture {
 public:
  TPreviewPicture() = default;
  TPreviewPicture(const TPreviewPicture&) = delete;
  TPreviewPicture& operator=(const TPreviewPicture&) = delete;
  ~TPreviewPicture() { Release(); }

  bool Empty() const { return !bitmap_ && !icon_ && !metafile_; }
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Replaces the picture with the file's; anything that cannot be shown leaves it
  // empty. Never throws.
  void Load(const std::wstring& path) {
    Release();
    if (path.empty()) return;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    // Only plain files: a device or pipe could block the read.
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size) || size.QuadPart <= 0) {
      CloseHandle(file);
      return;
    }
    const std::vector<std::uint8_t> head = ReadHead(file, kPictureSniffBytes);
    const TPictureKind kind = SniffPictureKind(head);
    std::vector<std::uint8_t> whole;
    if ((kind == TPictureKind::Metafile || kind == TPictureKind::PlaceableMetafile) &&
        static_cast<std::uint64_t>(size.QuadPart) <= kMaxMetafileBytes) {
      SetFilePointer(file, 0, nullptr, FILE_BEGIN);
      whole = ReadHead(file, static_cast<std::size_t>(size.QuadPart));
    }
    CloseHandle(file);

    switch (kind) {
      case TPictureKind::Bitmap:
        LoadBitmapFile(path, head);
        break;
      case TPictureKind::Icon:
        LoadIconFile(path);
        break;
      case TPictureKind::EnhMetafile:
        LoadEnhMetafile(GetEnhMetaFileW(path.c_str()));
        break;
      case TPictureKind::PlaceableMetafile:
      case TPictureKind::Metafile:
        LoadMetafile(whole, kind == TPictureKind::PlaceableMetafile);
        break;
      case TPictureKind::None:
        break;
    }
    if (width_ <= 0 || height_ <= 0) Release();
  }

  // Draws the picture into `target` (stretched to it); nothing when empty.
  void Draw(HDC dc, const RECT& target) const {
    const int w = target.right - target.left;
    const int h = target.bottom - target.top;
    if (Empty() || w <= 0 || h <= 0) return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, target.left, target.top, target.right, target.bottom);
    if (bitmap_) {
      if (HDC memory = CreateCompatibleDC(dc)) {
        HGDIOBJ old = SelectObject(memory, bitmap_);
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);
        StretchBlt(dc, target.left, target.top, w, h, memory, 0, 0, width_, height_, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
      }
    } else if (icon_) {
      DrawIconEx(dc, target.left, target.top, icon_, w, h, 0, nullptr, DI_NORMAL);
    } else if (metafile_) {
      PlayEnhMetaFile(dc, metafile_, &target);
    }
    RestoreDC(dc, saved);
  }

 private:
  void Release() {
    if (bitmap_) DeleteObject(bitmap_);
    if (icon_) DestroyIcon(icon_);
    if (metafile_) DeleteEnhMetaFile(metafile_);
    bitmap_ = nullptr;
    icon_ = nullptr;
    metafile_ = nullptr;
    width_ = height_ = 0;
  }

  void LoadBitmapFile(const std::wstring& path, std::span<const std::uint8_t> head) {
    // The system would try to allocate whatever the header asks for.
    const auto pixels = BitmapHeaderPixels(head);
    if (!pixels || *pixels == 0 || *pixels > kMaxPixels) return;
    bitmap_ = static_cast<HBITMAP>(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0,
                                              LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    BITMAP info{};
    if (bitmap_ && GetObjectW(bitmap_, sizeof info, &info) == sizeof info) {
      width_ = info.bmWidth;
      height_ = std::abs(info.bmHeight);
    }
  }

  void LoadIconFile(const std::wstring& path) {
    // Size 0 x 0 without LR_DEFAULTSIZE: the icon's own size, not the system metric.
    icon_ =
        static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
    if (!icon_) return;
    // GetIconInfo hands out copies of both bitmaps: they are ours to delete.
    ICONINFO info{};
    if (!GetIconInfo(icon_, &info)) return;
    BITMAP bits{};
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof bits, &bits) == sizeof bits) {
      width_ = bits.bmWidth;
      height_ = bits.bmHeight;
    } else if (info.hbmMask && GetObjectW(info.hbmMask, sizeof bits, &bits) == sizeof bits) {
      width_ = bits.bmWidth;
      height_ = bits.bmHeight / 2;  // a monochrome icon's mask holds AND and XOR halves
    }
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }

  // Takes ownership of `metafile`; the size is its frame (0.01 mm) on the reference
  // device, or its drawn bounds when it names no frame.
  void LoadEnhMetafile(HENHMETAFILE metafile) {
    metafile_ = metafile;
    if (!metafile_) return;
    ENHMETAHEADER header{};
    // Trap: older files carry a shorter header (88 bytes, up to szlMillimeters, the
    // last field read here) and the call copies only what the file has.
    constexpr UINT kFieldsUsed = offsetof(ENHMETAHEADER, szlMillimeters) + sizeof(SIZEL);
    if (GetEnhMetaFileHeader(metafile_, sizeof header, &header) < kFieldsUsed) return;
    const LONG frameW = header.rclFrame.right - header.rclFrame.left;
    const LONG frameH = header.rclFrame.bottom - header.rclFrame.top;
    if (frameW > 0 && frameH > 0 && header.szlMillimeters.cx > 0 && header.szlMillimeters.cy > 0) {
      width_ = MulDiv(frameW, header.szlDevice.cx, header.szlMillimeters.cx * 100);
      height_ = MulDiv(frameH, header.szlDevice.cy, header.szlMillimeters.cy * 100);
    }
    if (width_ <= 0 || height_ <= 0) {
      width_ = header.rclBounds.right - header.rclBounds.left + 1;
      height_ = header.rclBounds.bottom - header.rclBounds.top + 1;
    }
  }

  // A Windows metafile is converted to an enhanced one, told its size in 0.01 mm:
  // from the placeable header's box, or from the window extent a plain one sets
  // (one logical unit taken as one pixel).
  void LoadMetafile(std::span<const std::uint8_t> file, bool placeable) {
    std::span<const std::uint8_t> bits = file;
    int pixelsW = 0;
    int pixelsH = 0;
    int dpiX = 96;
    int dpiY = 96;
    if (HDC screen = GetDC(nullptr)) {
      dpiX = GetDeviceCaps(screen, LOGPIXELSX);
      dpiY = GetDeviceCaps(screen, LOGPIXELSY);
      ReleaseDC(nullptr, screen);
    }
    if (placeable) {
      const auto extent = PlaceableExtent(file);
      if (!extent) return;
      bits = file.subspan(kPlaceableHeaderBytes);
      pixelsW = MulDiv(extent->Width, dpiX, extent->UnitsPerInch);
      pixelsH = MulDiv(extent->Height, dpiY, extent->UnitsPerInch);
    } else if (const auto extent = MetafileWindowExtent(file)) {
      pixelsW = extent->Width;
      pixelsH = extent->Height;
    }
    const auto length = MetafileBitsSize(bits);
    if (!length) return;
    METAFILEPICT picture{};
    picture.mm = MM_ANISOTROPIC;
    picture.xExt = MulDiv(pixelsW, 2540, dpiX);
    picture.yExt = MulDiv(pixelsH, 2540, dpiY);
    const bool sized = pixelsW > 0 && pixelsH > 0 && picture.xExt > 0 && picture.yExt > 0;
    LoadEnhMetafile(SetWinMetaFileBits(static_cast<UINT>(*length), bits.data(), nullptr,
                                       sized ? &picture : nullptr));
    if (sized) {
      width_ = pixelsW;
      height_ = pixelsH;
    }
  }

  HBITMAP bitmap_ = nullptr;
  HICON icon_ = nullptr;
  HENHMETAFILE metafile_ = nullptr;
  int width_ = 0;
  int height_ = 0;
};

RECT ToRect(const TRect& r) {
  return RECT{r.Left, r.Top, r.Right, r.Bottom};
}
TRect FromRect(const RECT& r) {
  return TRect{r.left, r.top, r.right, r.bottom};
}

// ---------------------------------------------------------------- the larger view

INT_PTR CALLBACK LargeViewProc(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowLongPtrW(dlg, DWLP_USER, lParam);
      const auto* picture = reinterpret_cast<const TPreviewPicture*>(lParam);
      // Full size, or shrunk to the work area of the screen the dialog is on.
      MONITORINFO monitor{};
      monitor.cbSize = sizeof monitor;
      GetMonitorInfoW(MonitorFromWindow(GetParent(dlg), MONITOR_DEFAULTTONEAREST), &monitor);
      const RECT work = monitor.rcWork;
      const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_STYLE));
      const DWORD exStyle = static_cast<DWORD>(GetWindowLongPtrW(dlg, GWL_EXSTYLE));
      RECT frame{0, 0, 0, 0};
      AdjustWindowRectEx(&frame, style, FALSE, exStyle);
      const TRect room{0, 0, (work.right - work.left) - (frame.right - frame.left),
                       (work.bottom - work.top) - (frame.bottom - frame.top)};
      const TRect fit = FitPicture(picture->Width(), picture->Height(), room);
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
      PAINTSTRUCT paint{};
      HDC dc = BeginPaint(dlg, &paint);
      RECT client{};
      GetClientRect(dlg, &client);
      FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
      if (picture) {
        picture->Draw(dc,
                      ToRect(FitPicture(picture->Width(), picture->Height(), FromRect(client))));
      }
      EndPaint(dlg, &paint);
      return TRUE;
    }
    case WM_LBUTTONUP:
      EndDialog(dlg, IDOK);
      return TRUE;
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

// Shows the picture in a modal window of its own, closed by a click, Esc or its close box.
void ShowLargeView(HWND owner, const TPreviewPicture& picture) {
  const TDialogTemplate view(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 100, 100);
  DialogBoxIndirectParamW(GetModuleHandleW(nullptr), view.Get(), owner, LargeViewProc,
                          reinterpret_cast<LPARAM>(&picture));
}

// ---------------------------------------------------------------- the preview panel

constexpr WORD kSizeLabelId = 0x7A01;
constexpr WORD kPreviewBoxId = 0x7A02;
constexpr WORD kLargeButtonId = 0x7A03;
constexpr int kMargin = 8;

// Everything the preview panel of one opening needs; lives on RunOpenPictureDialog's
// stack for the whole dialog.
struct TPreviewPanel {
  HWND label = nullptr;
  HWND box = nullptr;
  HWND button = nullptr;
  int width = 0;  // the panel's column width in pixels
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
  if (HDC dc = GetDC(dlg)) {
    HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(panel->label, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    if (GetTextMetricsW(dc, &metrics)) lineHeight = metrics.tmHeight + 2;
    SelectObject(dc, old);
    ReleaseDC(dlg, dc);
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

UINT_PTR CALLBACK OpenPictureHook(HWND dlg, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG: {
      const auto* ofn = reinterpret_cast<const OPENFILENAMEW*>(lParam);
      auto* panel = reinterpret_cast<TPreviewPanel*>(ofn->lCustData);
      SetWindowLongPtrW(dlg, DWLP_USER, reinterpret_cast<LONG_PTR>(panel));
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
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* notify = reinterpret_cast<const OFNOTIFYW*>(lParam);
      switch (notify->hdr.code) {
        case CDN_INITDONE:
          LayoutPanel(dlg);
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

// ---------------------------------------------------------------- the centred box

struct TCenteringHook {
  HHOOK hook = nullptr;
  HWND owner = nullptr;
};
thread_local TCenteringHook* t_centering = nullptr;

void CenterOnScreen(HWND box, HWND owner) {
  HMONITOR screen = owner ? MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)
                          : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (screen && GetMonitorInfoW(screen, &info)) area = info.rcMonitor;
  RECT r{};
  GetWindowRect(box, &r);
  const int w = r.right - r.left;
  const int h = r.bottom - r.top;
  SetWindowPos(box, nullptr, area.left + ((area.right - area.left) - w) / 2,
               area.top + ((area.bottom - area.top) - h) / 2, 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Moves the first dialog-class window activated after the hook was set (the message
// box: MessageBoxW places it itself before activating it) and unhooks at once, so no
// later window on this thread is touched.
LRESULT CALLBACK CenteringProc(int code, WPARAM wParam, LPARAM lParam) {
  TCenteringHook* pending = t_centering;
  if (code == HCBT_ACTIVATE && pending && pending->hook) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t className[16] = {};
    GetClassNameW(window, className, 16);
    if (lstrcmpW(className, L"#32770") == 0) {
      CenterOnScreen(window, pending->owner);
      UnhookWindowsHookEx(pending->hook);
      pending->hook = nullptr;
      return 0;
    }
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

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
  if (!ChooseColorW(&cc)) return false;  // cancel, or the dialog could not open
  state.Color = static_cast<TColor>(cc.rgbResult & 0x00FFFFFFu);
  std::copy(custom.begin(), custom.end(), state.CustomColors.begin());
  return true;
}

bool RunOpenPictureDialog(HWND owner, TOpenPictureDialogState& state) {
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
  HGLOBAL templateBlock = panelTemplate.CopyToGlobal();
  TPreviewPanel panel;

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
    ofn.hInstance = static_cast<HINSTANCE>(templateBlock);
    ofn.lpfnHook = OpenPictureHook;
    ofn.lCustData = reinterpret_cast<LPARAM>(&panel);
  }

  BOOL confirmed = GetOpenFileNameW(&ofn);
  if (!confirmed) {
    const DWORD error = CommDlgExtendedError();
    if (error == FNERR_INVALIDFILENAME && file[0] != L'\0') {
      // The remembered name is refused as a start (its folder may be gone): start empty.
      file[0] = L'\0';
      confirmed = GetOpenFileNameW(&ofn);
    } else if ((ofn.Flags & previewFlags) != 0 &&
               ((error >= 0x0001 && error <= 0x0FFF) || error == CDERR_DIALOGFAILURE)) {
      // A set-up failure (CDERR_*): the dialog would not take the panel. Better a
      // dialog without the preview than none.
      ofn.Flags &= ~previewFlags;
      ofn.hInstance = nullptr;
      ofn.lpfnHook = nullptr;
      confirmed = GetOpenFileNameW(&ofn);
    }
  }
  if (templateBlock) GlobalFree(templateBlock);
  if (!confirmed) return false;
  state.FileName = WideToUtf8(std::wstring(file.data()));
  if (count > 0) state.FilterIndex = static_cast<int>(ofn.nFilterIndex);
  return true;
}

void ShowCenteredMessage(HWND owner, const std::wstring& caption, const std::wstring& text) {
  TCenteringHook centering;
  centering.owner = owner;
  TCenteringHook* outer = t_centering;
  t_centering = &centering;
  centering.hook = SetWindowsHookExW(WH_CBT, CenteringProc, nullptr, GetCurrentThreadId());
  // Without an owner, MB_TASKMODAL still keeps the program's windows from input.
  // MB_SETFOREGROUND: opened from the tray menu, the box must not come up behind
  // whatever window the user was in.
  MessageBoxW(owner, text.c_str(), caption.c_str(),
              MB_OK | MB_SETFOREGROUND | (owner ? 0u : MB_TASKMODAL));
  if (centering.hook) UnhookWindowsHookEx(centering.hook);
  t_centering = outer;
}

}  // namespace velmora::win32
