// velmora.exe's entry point: the Windows platform under the shared main block.
#include "platform/win32/windows_api.h"

#include <cfenv>
#include <exception>

#include "core/error.h"
#include "platform/win32/text.h"
#include "platform/win32/win32_platform.h"
#include "shell/velmora_main.h"

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*commandLine*/,
                   int /*showCommand*/) {
  // The clock's rounding (halves to even) relies on the default rounding mode; a
  // host that loaded into this process may have changed it.
  std::fesetround(FE_TONEAREST);
  try {
    velmora::win32::TWin32Platform platform;
    return velmora::VelmoraMain(platform);
  } catch (const std::exception& e) {
    // Only a platform that cannot make its windows gets here: nothing else to show.
    MessageBoxW(nullptr, velmora::win32::Utf8ToWide(velmora::ErrorBoxText(e.what())).c_str(),
                L"Velmora", MB_OK | MB_ICONERROR);
    return 1;
  }
}
