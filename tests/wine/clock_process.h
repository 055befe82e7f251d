// Starting and ending the clock, and talking to it as the tray and the keyboard do.
#pragma once

#include "tests/wine/driver_windows.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/win32/owned_handle.h"
#include "tests/wine/driver_basics.h"
#include "tests/wine/process_windows.h"

namespace velmora_driver {

class ClockProcess {
 public:
  ClockProcess() = default;
  ClockProcess(const ClockProcess&) = delete;
  ClockProcess& operator=(const ClockProcess&) = delete;
  ~ClockProcess() { Kill(); }

  // `extra_env` ("NAME=value" each) is added to the driver's own environment.
  bool Start(const std::wstring& exe, const std::wstring& dir, WORD show = SW_SHOWNORMAL,
             const std::vector<std::wstring>& extra_env = {}) {
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = show;
    std::wstring cmd = L"\"" + exe + L"\"";
    std::wstring env;
    if (!extra_env.empty()) {
      wchar_t* own = GetEnvironmentStringsW();
      for (const wchar_t* p = own; p && *p; p += std::wcslen(p) + 1) env.append(p).push_back(L'\0');
      if (own) FreeEnvironmentStringsW(own);
      for (const auto& v : extra_env) env.append(v).push_back(L'\0');
      env.push_back(L'\0');
    }
    PROCESS_INFORMATION pi{};
    for (int attempt = 1;; ++attempt) {
      if (CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE,
                         env.empty() ? 0 : CREATE_UNICODE_ENVIRONMENT,
                         env.empty() ? nullptr : env.data(), dir.c_str(), &si, &pi)) {
        break;
      }
      start_error_ = GetLastError();
      // Trap (Wine): now and then a new process dies in Wine's own loader before any of
      // its code runs ("failed to map the shared user data"), and CreateProcess gives
      // ERROR_INTERNAL_ERROR, which Windows does not. Nothing of the program ran, so
      // it is started once more, and the harness counts the scenario as passed on retry.
      if (start_error_ != ERROR_INTERNAL_ERROR || attempt == 2) return false;
      std::printf("RETRIED Wine's loader failed to start %s (error %lu); starting it again\n",
                  Utf8(exe).c_str(), start_error_);
      std::fflush(stdout);
    }
    CloseHandle(pi.hThread);
    process_.Reset(pi.hProcess);
    pid_ = pi.dwProcessId;
    return true;
  }

  DWORD StartError() const { return start_error_; }
  DWORD Pid() const { return pid_; }
  HANDLE Handle() const { return process_.Get(); }
  bool Running() const {
    return process_ && WaitForSingleObject(process_.Get(), 0) == WAIT_TIMEOUT;
  }

  // Waits for the end of the process; returns its exit code, or nothing on timeout.
  std::optional<DWORD> WaitExit(DWORD timeout_ms = kTimeoutMs) {
    if (!process_ || WaitForSingleObject(process_.Get(), timeout_ms) != WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(process_.Get(), &code);
    return code;
  }

  // Leaves no clock behind for the next case: a survivor would hold the mutex.
  void Kill() {
    if (!process_) return;
    if (Running()) {
      TerminateProcess(process_.Get(), 99);
      WaitForSingleObject(process_.Get(), 10000);
    }
    process_.Reset();
  }

 private:
  velmora::win32::TOwnedHandle process_;
  DWORD pid_ = 0;
  DWORD start_error_ = 0;
};

// Whether the shell still holds the clock's tray icon: NIM_MODIFY with no flags
// changes nothing and succeeds only for an icon that exists.
bool TrayIconPresent(HWND owner);

// Posts the icon's callback `event` as the shell sends it to an icon of version 4,
// which the clock asks for: the event and the icon's id in lParam, the anchor (the
// pointer's place for the mouse, the icon's for the keyboard) in wParam.
void PostTray(HWND clock, UINT event, POINT anchor = {0, 0});

// Returns once the thread of `w` has taken a message sent now, true then: whatever it
// was doing (a handler that may open a box) has reached a message loop, its own or a
// box's. Before a check that something did not happen.
inline bool RoundTrip(HWND w) {
  DWORD_PTR ignored = 0;
  return SendMessageTimeoutW(w, WM_NULL, 0, 0, SMTO_NORMAL, kTimeoutMs, &ignored) != 0;
}

// Pushes a key to a window of the clock's thread; the menu's and the dialogs' own
// loops read the thread's queue, so no keyboard focus is needed.
void PostKey(HWND w, UINT vk);

struct Started {
  HWND clock = nullptr;
};

std::optional<Started> StartAndFind(ClockProcess& p, const std::wstring& exe,
                                    const std::wstring& dir, const char* case_name);

// Closes the clock as the system does (WM_CLOSE) and checks, as `check`, that it ends
// with exit code 0 within the timeout; true when it ended at all.
bool CloseExpectingZero(ClockProcess& p, HWND clock, const std::string& check);

}  // namespace velmora_driver
