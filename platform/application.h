// The application object and the single-instance guard: title, the taskbar, the
// start-up state, minimising and the message loop.
#pragma once

#include <string>

namespace velmora {

class IApplication {
 public:
  virtual ~IApplication() = default;

  virtual void SetApplicationTitle(const std::string& title) = 0;
  virtual std::string ApplicationTitle() const = 0;
  // No taskbar button or task-switcher entry is ever shown for the application.
  virtual void KeepOffTaskbar() = 0;
  // The application is shown again, restored if the system had minimised it, so the
  // clock window it owns can show; or hidden with the clock in the tray.
  virtual void ShowApplication() = 0;
  virtual void HideApplication() = 0;
  // Whether the process was started to run minimised (a shortcut set to "Minimised").
  virtual bool StartsMinimised() const = 0;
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
