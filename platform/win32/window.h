// One small window-class wrapper: a registered class whose window procedure hands
// every message to a C++ object, and keeps exceptions from unwinding through the
// system's frames.
#pragma once

#include "platform/win32/windows_api.h"

#include <string>

namespace velmora::win32 {

// What a routed window talks to.
class TMessageTarget {
 public:
  virtual LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // Called with the error box text of an exception that escaped WindowProc. Must not
  // throw: it runs inside the routing procedure's last-guard catch.
  virtual void ReportEscapedError(const std::string& text) noexcept = 0;

 protected:
  ~TMessageTarget() = default;
};

// Routes to a member function of T, and escaped errors to T::ReportEscapedError.
template <class T, LRESULT (T::*Proc)(HWND, UINT, WPARAM, LPARAM)>
class TMethodTarget final : public TMessageTarget {
 public:
  explicit TMethodTarget(T& self) : self_(self) {}
  LRESULT WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override {
    return (self_.*Proc)(hwnd, msg, wParam, lParam);
  }
  void ReportEscapedError(const std::string& text) noexcept override {
    self_.ReportEscapedError(text);
  }

 private:
  T& self_;
};

class TWindowClass {
 public:
  // Registers the class; `icon` may be null. Throws EVelmoraError on failure.
  TWindowClass(const wchar_t* name, HICON icon, HICON smallIcon, UINT classStyle = 0);
  ~TWindowClass();
  TWindowClass(const TWindowClass&) = delete;
  TWindowClass& operator=(const TWindowClass&) = delete;

  const wchar_t* Name() const { return name_; }

  // CreateWindowExW whose messages, from the very first one, go to `target`.
  // Throws EVelmoraError when the window cannot be created.
  HWND Create(TMessageTarget& target, DWORD exStyle, const std::wstring& caption, DWORD style,
              int x, int y, int width, int height, HWND owner) const;

 private:
  const wchar_t* name_;
  HINSTANCE instance_;
};

}  // namespace velmora::win32
