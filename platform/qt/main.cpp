// velmora's entry point on Linux: the Qt platform under the shared main block.
#include <QApplication>
#include <QMessageBox>
#include <QString>

#include <malloc.h>

#include <cfenv>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "core/error.h"
#include "platform/qt/qt_platform.h"
#include "shell/velmora_main.h"

#if defined(__SANITIZE_ADDRESS__)
// The debug build's leak check at exit: Qt's D-Bus module keeps a few objects of its
// status-notifier connection to the end of the process, which are not the clock's.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libQt6DBus.so\n";
}
#endif

namespace {

QtMessageHandler g_previous_handler = nullptr;

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] != '\0';
}

// Trap: a Qt platform plugin that cannot reach its display ends the process with
// qFatal, that is abort() and a core dump. While QApplication starts, a fatal message
// becomes a plain error and a non-zero exit instead.
void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (type == QtFatalMsg) {
    const char* display = std::getenv(IsSet("DISPLAY") ? "DISPLAY" : "WAYLAND_DISPLAY");
    // Qt's own text goes on to list every plugin it has: its first line says enough.
    std::fprintf(stderr, "velmora: cannot open the display \"%s\": %s\n",
                 display != nullptr ? display : "", qPrintable(message.section(u'\n', 0, 0)));
    std::_Exit(1);
  }
  if (g_previous_handler != nullptr) {
    g_previous_handler(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(message));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The clock's rounding (halves to even) relies on the default rounding mode.
  std::fesetround(FE_TONEAREST);
  // Qt's X11 reader and D-Bus threads allocate a few bytes each, and glibc would give
  // each of them an arena of its own whose touched pages stay for good. One arena
  // serves the clock's threads, which seldom allocate at the same time.
  mallopt(M_ARENA_MAX, 1);

  if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
    std::fprintf(stderr,
                 "velmora: cannot open the display: neither DISPLAY nor WAYLAND_DISPLAY is set\n");
    return 1;
  }
  // A Wayland client can neither keep itself above other windows nor choose where it
  // goes; through XWayland the clock can do both.
  if (IsSet("WAYLAND_DISPLAY") && IsSet("DISPLAY")) setenv("QT_QPA_PLATFORM", "xcb", 1);
  // Trap: Qt's X11 backing store hands its pixels over in a shared-memory segment and,
  // before the next paint may touch them, waits for the server with a round trip that
  // wakes both the clock's thread and Qt's X11 reader: two more wake-ups every second.
  // A 123 x 117 face sent through the socket costs less than those. Qt offers no API
  // for the choice, only this variable; one the user set is kept.
  setenv("QT_XCB_NO_MITSHM", "1", 0);

  g_previous_handler = qInstallMessageHandler(StartupMessageHandler);
  QApplication app(argc, argv);
  qInstallMessageHandler(g_previous_handler);
  QApplication::setApplicationName(QStringLiteral("velmora"));
  QGuiApplication::setDesktopFileName(QStringLiteral("velmora"));
  // The clock hidden in the tray is no reason to end when the last box closes.
  QApplication::setQuitOnLastWindowClosed(false);
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) {
    // Only WAYLAND_DISPLAY is set: the clock runs as a Wayland client, and the
    // compositor alone decides where its window goes and what comes above it.
    std::fprintf(stderr,
                 "velmora: this Wayland compositor cannot keep the clock above other windows "
                 "or place it; to have both, run it through XWayland: start Xwayland (or "
                 "your compositor's X11 support), then run velmora with DISPLAY set and "
                 "QT_QPA_PLATFORM=xcb\n");
  }

  try {
    velmora::qt::TQtPlatform platform;
    return velmora::VelmoraMain(platform);
  } catch (const std::exception& e) {
    // Only a platform that cannot make its windows gets here: nothing else to show.
    QMessageBox::critical(nullptr, QStringLiteral("Velmora"),
                          QString::fromStdString(velmora::ErrorBoxText(e.what())));
    return 1;
  }
}
