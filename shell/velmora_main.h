// The program's main block, shared by every platform's entry point.
#pragma once

#include <string>

#include "core/datetime.h"
#include "platform/local_time.h"
#include "platform/platform.h"
#include "shell/Unit1.h"

namespace velmora {

// The single-instance guard: the mutex's name on Windows, the lock file's on Linux.
inline constexpr char InstanceGuardName[] = "velmora";

struct TShellOptions {
  TimeSource Time = &velmora::LocalTimeOfDay;
  std::string StartPicture = StartPictureFile;
};

// Title, single instance, the clock window and its creation sequence, the first
// showing, then the message loop. Returns the process exit code.
int VelmoraMain(IPlatform& platform);
int VelmoraMain(IPlatform& platform, const TShellOptions& options);

}  // namespace velmora
