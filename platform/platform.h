// The interface the shell is written against, one role per header: the application
// and single instance, the clock window and timer, the tray and menu, boxes and
// dialogs. Each backend (platform/win32, platform/qt) implements all four; the
// tests have a recording fake. Text is UTF-8 throughout; a backend converts.
#pragma once

#include "platform/application.h"
#include "platform/clock_window.h"
#include "platform/dialogs.h"
#include "platform/tray.h"

namespace velmora {

class IPlatform : public IApplication, public IClockWindow, public ITray, public IDialogs {};

}  // namespace velmora
