// The stack protector's runtime for the Windows program, in place of GCC's libssp.
//
// Trap: libssp seeds its guard with CryptAcquireContext and CryptGenRandom. Under Wine
// that starts a whole cryptographic provider (rsaenh, bcrypt, GnuTLS, p11-kit and its
// trust modules) for eight random bytes, and the clock then carries well over a
// megabyte of private memory for the rest of the day. RtlGenRandom (advapi32's
// SystemFunction036, what rand_s uses) gives the same bytes from the system's random
// source, with nothing more loaded. These definitions keep the linker from taking
// libssp's, so the checks that -fstack-protector-strong and _FORTIFY_SOURCE compile in
// stay exactly as they are.
#include <windows.h>

#include <cstdint>
#include <cstring>

extern "C" {

// advapi32 exports it by this name only; the SDK's ntsecapi.h maps RtlGenRandom to it.
__declspec(dllimport) BOOLEAN WINAPI SystemFunction036(PVOID buffer, ULONG length);

// Not zero even before the constructor runs, as libssp's own default.
std::uintptr_t __stack_chk_guard = 0xff0a0000;

[[noreturn]] void __stack_chk_fail() {
  // A smashed stack: nothing of this process can be trusted any more, so no handler
  // runs. A debugger sees the line; the system records the crash as for any program.
  OutputDebugStringA("*** stack smashing detected ***: velmora terminated\n");
  __builtin_trap();
}

[[noreturn]] void __chk_fail() {
  // A fortified copy or format found its buffer too small.
  OutputDebugStringA("*** buffer overflow detected ***: velmora terminated\n");
  __builtin_trap();
}

}  // extern "C"

namespace {

// A constructor, as libssp's: constructors run one after another from the runtime's
// start-up code, which the guard does not protect, so no function that checks the
// guard is under way when it changes.
// Trap: its own local buffer would make it a function the guard protects, one that
// changes the guard under its own check.
__attribute__((constructor, no_stack_protector)) void SeedStackGuard() {
  std::uintptr_t guard = 0;
  if (SystemFunction036(&guard, sizeof guard) && guard != 0) __stack_chk_guard = guard;
}

}  // namespace
