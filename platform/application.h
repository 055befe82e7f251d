// The application object and the single-instance guard: title, the application
// window, the start-up show state, minimising and the message loop.
#pragma once

#include <string>

#include "platform/handle.h"

namespace velmora {

// Show commands, with the values Windows gives them.
inline constexpr int SW_HIDE_CMD = 0;
inline constexpr int SW_SHOWNORMAL_CMD = 1;
inline constexpr int SW_SHOWMINNOACTIVE_CMD = 7;

class IApplication {
 public:
  virtual ~IApplication() = default;

  virtual void SetApplicationTitle(const std::string& title) = 0;
  virtual std::string ApplicationTitle() const = 0;
  virtual THandle ApplicationIcon() const = 0;
  // Replaces the application window's extended style with exactly WS_EX_TOOLWINDOW.
  virtual void MakeApplicationToolWindow() = 0;
  // ShowWindow on the application window (SW_HIDE_CMD / SW_SHOWNORMAL_CMD).
  virtual void ShowApplicationWindow(int showCommand) = 0;
  // The show state the process was started with (SW_SHOWMINNOACTIVE_CMD and so on).
  virtual int StartupShowCommand() const = 0;
  // Minimises the application unless it already is, then raises OnMinimize.
  virtual void MinimizeApplication() = 0;
  // Runs until Terminate; reports errors escaping the events in the error box.
  virtual void RunMessageLoop() = 0;
  virtual void ProcessMessages() = 0;
  virtual void Terminate() = 0;

  // Single instance: makes the guard `name` that marks this copy as running (a named
  // mutex, a lock file) and returns true when another copy already holds it. A guard
  // that cannot be made at all gives false: the run goes on unprotected.
  virtual bool AnotherInstanceRunning(const std::string& name) = 0;
};

}  // namespace velmora
