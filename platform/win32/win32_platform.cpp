#include "platform/win32/win32_platform.h"

#include <shellapi.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "core/bitmap.h"
#include "core/error.h"
#include "platform/win32/dialogs.h"
#include "platform/win32/dib_pixels.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/text.h"

namespace velmora::win32 {

namespace {

constexpr UINT kZOrderOnly = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
constexpr int kShowDefault = SW_SHOWDEFAULT;

// BeginPaint/EndPaint as a pair that an exception cannot split: a window left
// without EndPaint keeps its update region and is sent WM_PAINT forever.
class TPaintScope {
 public:
  explicit TPaintScope(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
  ~TPaintScope() { EndPaint(hwnd_, &ps_); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  HDC Dc() const { return dc_; }

 private:
  HWND hwnd_;
  PAINTSTRUCT ps_{};
  HDC dc_;
};

// Copies the whole surface to the client area in one call, so the face never shows
// half drawn.
void BlitSurface(HDC dc, const TBitmap& surface) {
  const int w = surface.Width();
  const int h = surface.Height();
  if (w <= 0 || h <= 0) return;
  std::vector<std::uint32_t> bits(surface.Pixels().size());
  std::transform(surface.Pixels().begin(), surface.Pixels().end(), bits.begin(), &ToDibPixel);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  // Trap: a positive height means bottom-up rows; the surface's rows run top-down.
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(w), static_cast<DWORD>(h), 0, 0, 0,
                    static_cast<UINT>(h), bits.data(), &info, DIB_RGB_COLORS);
}

HWND AsHwnd(THandle h) {
  return reinterpret_cast<HWND>(h);
}
THandle AsHandle(const void* p) {
  return reinterpret_cast<THandle>(p);
}

}  // namespace

TWin32Platform::TWin32Platform() : instance_(GetModuleHandleW(nullptr)) {
  // MAINICON holds one 32 x 32 image. Trap: LoadIconW only ever loads the system's
  // large size, so the caption's small icon is asked for by size with LoadImageW.
  icon_ = LoadIconW(instance_, L"MAINICON");
  small_icon_ = static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                              GetSystemMetrics(SM_CXSMICON),
                                              GetSystemMetrics(SM_CYSMICON), 0));
  if (icon_ == nullptr) icon_ = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  application_class_ = std::make_unique<TWindowClass>(kApplicationClassName, icon_, small_icon_);
  form_class_ = std::make_unique<TWindowClass>(kFormClassName, icon_, small_icon_);

  // The application window owns the clock window and would carry the taskbar button.
  // It has no size, so showing it (Show from the tray) puts nothing on the screen;
  // it sits at the screen's centre for any dialog that places itself by its owner.
  application_ = application_class_->Create(application_target_, 0, L"", kApplicationStyle,
                                            GetSystemMetrics(SM_CXSCREEN) / 2,
                                            GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0, nullptr);
  // Explorer broadcasts this message to every top-level window when it builds a new
  // taskbar; tray icons must then be added again.
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
}

TWin32Platform::~TWin32Platform() {
  // The windows go before their classes; the mutex handle is left to the system. The
  // shell's form object is already gone by now: nothing may be routed to it any more.
  events_ = nullptr;
  if (form_ != nullptr) {
    KillTimer(form_, kClockTimerId);
    DestroyWindow(form_);
  }
  if (application_ != nullptr) DestroyWindow(application_);
}

// ---- application object

void TWin32Platform::SetApplicationTitle(const std::string& title) {
  title_ = title;
  SetWindowTextW(application_, Utf8ToWide(title).c_str());
}

THandle TWin32Platform::ApplicationHandle() const {
  return AsHandle(application_);
}

THandle TWin32Platform::ApplicationIcon() const {
  return AsHandle(icon_);
}

void TWin32Platform::MakeApplicationToolWindow() {
  // Exactly WS_EX_TOOLWINDOW, replacing whatever was there: a tool window gets no
  // taskbar button and no task-switcher entry. Trap: SetWindowLongPtr returns the
  // previous value, 0 both for "it was 0" and for failure.
  SetWindowLongPtrW(application_, GWL_EXSTYLE, static_cast<LONG_PTR>(WS_EX_TOOLWINDOW));
}

void TWin32Platform::ShowApplicationWindow(int showCommand) {
  ShowWindow(application_, showCommand);
  // Trap: the first ShowWindow of a process may be replaced by the show state the
  // process was started with (STARTF_USESHOWWINDOW). After a minimised start that
  // would leave the application minimised where it was asked to be normal, and the
  // next minimise would then do nothing.
  if (showCommand == SW_SHOWNORMAL && IsIconic(application_)) {
    ShowWindow(application_, SW_RESTORE);
  }
}

int TWin32Platform::StartupShowCommand() const {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  GetStartupInfoW(&si);
  // Without STARTF_USESHOWWINDOW, wShowWindow is garbage: WinMain's nCmdShow would
  // then be SW_SHOWDEFAULT.
  return (si.dwFlags & STARTF_USESHOWWINDOW) != 0 ? si.wShowWindow : kShowDefault;
}

void TWin32Platform::MinimizeApplication() {
  // An application that is already minimised (also while hidden in the tray: a
  // hidden window keeps WS_MINIMIZE) does nothing, and raises no event.
  if (IsIconic(application_)) return;
  // Minimising the owner hides the windows it owns, the clock among them; they come
  // back when the owner is restored.
  ShowWindow(application_, SW_MINIMIZE);
  if (events_ != nullptr) events_->OnMinimize();
}

void TWin32Platform::RunMessageLoop() {
  MSG msg{};
  // Trap: GetMessageW returns BOOL, -1 on error; `while (GetMessage(...))` would spin
  // on an error. 0 means WM_QUIT.
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0 || got == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TWin32Platform::ProcessMessages() {
  MSG msg{};
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Put the quit request back for the main loop, which must still see it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void TWin32Platform::Terminate() {
  PostQuitMessage(0);
}

bool TWin32Platform::CreateInstanceMutex(const std::string& name) {
  // No security attributes, not initially owned. Trap: GetLastError must be read
  // right after the call, before any other system call can overwrite it; a
  // successful CreateMutexA sets it to 0 or to ERROR_ALREADY_EXISTS (183).
  mutex_ = CreateMutexA(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  return error == kMutexAlreadyExists;
}

// ---- the clock window

void TWin32Platform::CreateForm(TFormEvents& events, const std::string& caption, int left, int top,
                                int clientWidth, int clientHeight) {
  events_ = &events;
  RECT r{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&r, kFormStyle, FALSE, kFormExStyle);
  // WS_POPUP rather than an overlapped window: CreateWindowExW raises an overlapped
  // window to the system's minimum tracking size, wider than this small clock.
  form_ = form_class_->Create(form_target_, kFormExStyle, Utf8ToWide(caption), kFormStyle, left,
                              top, r.right - r.left, r.bottom - r.top, application_);
  // AdjustWindowRectEx knows the metrics, not the theme's actual frame; correct by
  // what the window really got so the client area is exactly as asked.
  RECT client{};
  GetClientRect(form_, &client);
  if (client.right != clientWidth || client.bottom != clientHeight) {
    RECT outer{};
    GetWindowRect(form_, &outer);
    SetWindowPos(form_, nullptr, 0, 0, outer.right - outer.left + clientWidth - client.right,
                 outer.bottom - outer.top + clientHeight - client.bottom,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

THandle TWin32Platform::FormHandle() const {
  return AsHandle(form_);
}

TFormSize TWin32Platform::FormSize() const {
  RECT outer{};
  RECT client{};
  GetWindowRect(form_, &outer);
  GetClientRect(form_, &client);
  return {outer.right - outer.left, outer.bottom - outer.top, client.right, client.bottom};
}

void TWin32Platform::SetFormEllipticRegion(const TRect& box) {
  HRGN region = CreateEllipticRgn(box.Left, box.Top, box.Right, box.Bottom);
  if (region == nullptr) return;
  // Trap: after a successful SetWindowRgn the region belongs to the system and must
  // not be used or deleted again; only a refused one is still ours to delete.
  if (SetWindowRgn(form_, region, TRUE) == 0) DeleteObject(region);
}

TPoint TWin32Platform::FormPosition() const {
  RECT outer{};
  GetWindowRect(form_, &outer);
  return {outer.left, outer.top};
}

void TWin32Platform::MoveForm(int left, int top) {
  SetWindowPos(form_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TWin32Platform::ShowForm() {
  // SetWindowPos rather than ShowWindow. Trap: the process's first ShowWindow may be
  // replaced by the start-up show state, so after a minimised start (straight to the
  // tray) the clock's first showing would come up minimised. While a modal box is
  // open the clock stays out of the topmost band; the box's scope puts it back.
  const HWND after = TModalScope::Active() ? HWND_TOP : HWND_TOPMOST;
  SetWindowPos(form_, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
}

void TWin32Platform::HideForm() {
  ShowWindow(form_, SW_HIDE);
}

bool TWin32Platform::FormVisible() const {
  return IsWindowVisible(form_) != 0;
}

void TWin32Platform::RepaintForm() {
  if (!FormVisible()) return;
  // FALSE: no erase. UpdateWindow sends WM_PAINT straight to the window procedure,
  // so the face is recomposed before this returns.
  InvalidateRect(form_, nullptr, FALSE);
  UpdateWindow(form_);
}

void TWin32Platform::InvalidateForm() {
  InvalidateRect(form_, nullptr, FALSE);
}

TPoint TWin32Platform::VirtualDesktopSize() const {
  return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

void TWin32Platform::ArmTimer(unsigned delayMs) {
  // The same id replaces a pending timer. The system raises delays below
  // USER_TIMER_MINIMUM (10 ms) to that minimum.
  if (SetTimer(form_, kClockTimerId, delayMs, nullptr) == 0) {
    // The retry on its own that the interface promises is still to come on this side.
    throw EVelmoraError("Not enough timers available");
  }
}

// ---- tray and menu

bool TWin32Platform::NotifyIcon(TNotifyAction action, const TNotifyIconData& data) {
  // The shell fills the first version of the record (cbSize 88: a 64-byte tip). The
  // wide record's first version is NOTIFYICONDATAW_V1_SIZE, and only its fields are
  // set here; the tip text is converted from UTF-8 so it shows on any code page.
  NOTIFYICONDATAW nid{};
  nid.cbSize = NOTIFYICONDATAW_V1_SIZE;
  nid.hWnd = AsHwnd(data.hWnd);
  nid.uID = data.uID;
  nid.uFlags = data.uFlags & (NIF_MESSAGE | NIF_ICON | NIF_TIP);
  nid.uCallbackMessage = data.uCallbackMessage;
  nid.hIcon = reinterpret_cast<HICON>(data.hIcon);
  const auto end = std::find(data.szTip.begin(), data.szTip.end(), '\0');
  std::wstring tip = Utf8ToWide(std::string(data.szTip.begin(), end));
  tip.resize(std::min<std::size_t>(tip.size(), 63));
  std::copy(tip.begin(), tip.end(), nid.szTip);
  const DWORD message = action == TNotifyAction::Add      ? NIM_ADD
                        : action == TNotifyAction::Modify ? NIM_MODIFY
                                                          : NIM_DELETE;
  return Shell_NotifyIconW(message, &nid) != FALSE;
}

TPoint TWin32Platform::CursorPos() const {
  POINT p{};
  GetCursorPos(&p);
  return {p.x, p.y};
}

void TWin32Platform::SetForegroundForm() {
  SetForegroundWindow(form_);
}

void TWin32Platform::PopupMenu(const std::vector<std::string>& captions, TPoint at) {
  HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  struct MenuGuard {
    HMENU m;
    ~MenuGuard() { DestroyMenu(m); }
  } guard{menu};
  for (std::size_t i = 0; i < captions.size(); ++i) {
    AppendMenuW(menu, MF_STRING, kFirstMenuCommand + i, Utf8ToWide(captions[i]).c_str());
  }
  menu_items_ = static_cast<int>(captions.size());
  // Without TPM_RETURNCMD the chosen item arrives as a WM_COMMAND posted to the
  // owner, handled after this returns: a separate event, as the shell expects.
  TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_LEFTBUTTON | TPM_RIGHTBUTTON, at.X, at.Y, 0, form_,
                 nullptr);
  // Trap (tray menus): without a message to the owner after TrackPopupMenu, the
  // next time the menu opens from the tray it may close at once.
  PostMessageW(form_, WM_NULL, 0, 0);
}

// ---- boxes and dialogs

void TWin32Platform::ShowErrorBox(const std::string& text) {
  TModalScope scope(application_, form_);
  MessageBoxW(application_, Utf8ToWide(text).c_str(), Utf8ToWide(title_).c_str(),
              MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

void TWin32Platform::ShowMessage(const std::string& text) {
  TModalScope scope(application_, form_);
  ShowCenteredMessage(application_, Utf8ToWide(title_), Utf8ToWide(text));
}

bool TWin32Platform::ExecuteColorDialog(TColorDialogState& state) {
  TModalScope scope(application_, form_);
  return RunColorDialog(application_, state);
}

bool TWin32Platform::ExecuteOpenPictureDialog(TOpenPictureDialogState& state) {
  TModalScope scope(application_, form_);
  return RunOpenPictureDialog(application_, state);
}

bool TWin32Platform::BringOpenDialogToFront() {
  if (!TModalScope::Active()) return false;
  // Every box and dialog of the clock is owned by the application window.
  const HWND open = GetLastActivePopup(application_);
  if (open != nullptr && open != application_ && open != form_) SetForegroundWindow(open);
  return true;
}

// ---- window procedures

void TWin32Platform::ReportEscapedError(const std::string& text) noexcept {
  try {
    ShowErrorBox(text);
  } catch (...) {
    // Nothing left to report with; the program goes on.
  }
}

LRESULT TWin32Platform::ApplicationProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SYSCOMMAND:
      if (IsMinimizeCommand(wParam)) {
        MinimizeApplication();
        return 0;
      }
      break;
    case WM_CLOSE:
      // A close request to the application is passed on to the clock window.
      if (events_ != nullptr) events_->OnClose();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

LRESULT TWin32Platform::FormProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (events_ != nullptr && taskbar_created_ != 0 && msg == taskbar_created_) {
    events_->OnTaskbarCreated();
    return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
  switch (msg) {
    case kTrayCallbackMessage:
      if (events_ != nullptr) {
        events_->OnTrayCallback(static_cast<std::uint32_t>(wParam),
                                static_cast<std::uint32_t>(lParam));
      }
      return 0;
    case WM_NCHITTEST: {
      // Drag by the face: the client area answers as caption; the frame's few
      // pixels inside the circle keep the system's answers.
      const LRESULT hit = DefWindowProcW(hwnd, msg, wParam, lParam);
      return hit == HTCLIENT ? HTCAPTION : hit;
    }
    case WM_ERASEBKGND:
      return 1;  // the paint covers every client pixel: erasing would only flicker
    case WM_PAINT:
      Paint(hwnd);
      return 0;
    case WM_TIMER:
      if (wParam == kClockTimerId) {
        // One shot: the tick re-arms it from the current time.
        KillTimer(hwnd, kClockTimerId);
        if (events_ != nullptr) events_->OnTimer();
        return 0;
      }
      break;
    case WM_COMMAND: {
      const UINT id = LOWORD(wParam);
      if (HIWORD(wParam) == 0 && lParam == 0 && id >= kFirstMenuCommand &&
          id < kFirstMenuCommand + static_cast<UINT>(menu_items_)) {
        if (events_ != nullptr) events_->OnMenuCommand(static_cast<int>(id - kFirstMenuCommand));
        return 0;
      }
      break;
    }
    case WM_CLOSE:
      // The shell ends the program itself; destroying the window here would leave
      // the application without its main window while the loop still runs.
      if (events_ != nullptr) events_->OnClose();
      return 0;
    case WM_SYSCOMMAND:
      if (IsMinimizeCommand(wParam)) {
        MinimizeApplication();
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

void TWin32Platform::Paint(HWND hwnd) {
  std::string failure;
  {
    TPaintScope paint(hwnd);
    try {
      RECT client{};
      GetClientRect(hwnd, &client);
      TBitmap surface(client.right, client.bottom);
      // The window's own background (button face) under everything the face draws.
      // GetSysColor's COLORREF is 0x00BBGGRR, the same order as TColor.
      const TColor face = static_cast<TColor>(GetSysColor(COLOR_BTNFACE));
      for (int y = 0; y < surface.Height(); ++y) {
        std::fill(surface.Row(y), surface.Row(y) + surface.Width(), face);
      }
      if (events_ != nullptr) events_->OnPaint(surface);
      BlitSurface(paint.Dc(), surface);
    } catch (const std::exception& e) {
      failure = ErrorBoxText(e.what());
    } catch (...) {
      failure = "Unknown error.";
    }
  }
  // Reported after EndPaint. A paint that keeps failing would otherwise stack one box
  // per repaint (the box itself uncovers the window): one open box is enough.
  if (!failure.empty() && !paint_error_open_) {
    paint_error_open_ = true;
    ReportEscapedError(failure);
    paint_error_open_ = false;
  }
}

}  // namespace velmora::win32
