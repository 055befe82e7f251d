#include "shell/velmora_main.h"

#include <exception>
#include <optional>

#include "core/error.h"
#include "platform/file_read.h"

namespace velmora {

int VelmoraMain(IPlatform& platform) {
  return VelmoraMain(platform, TShellOptions{});
}

int VelmoraMain(IPlatform& platform, const TShellOptions& options) {
  // Before anything can run out of memory, and while this is the only thread.
  UseSystemOutOfMemoryReason();
  platform.SetApplicationTitle(ApplicationTitleText);
  // A second copy ends at once and shows nothing; any other failure to make the guard
  // just leaves this run without single-instance protection.
  if (platform.AnotherInstanceRunning(InstanceGuardName)) return 0;

  std::optional<TForm1> form;
  try {
    form.emplace(platform, options.Time, options.StartPicture);
  } catch (const std::exception& e) {
    // Only a broken embedded form description gets here; there is no window to run.
    platform.ShowErrorBox(ErrorBoxText(e.what()));
    return 1;
  }
  form->CreateForm();

  // A start in the minimised show state goes straight to the tray; the window is
  // then placed when it is first shown from there. Ended during the creation (Exit
  // while its error box was open), the loop only takes the quit request.
  if (!form->Ending()) {
    if (platform.StartsMinimised()) {
      platform.MinimizeApplication();
    } else {
      form->Show();
    }
  }
  platform.RunMessageLoop();
  // The platform dispatches nothing to the form once its loop has returned.
  return 0;
}

}  // namespace velmora
