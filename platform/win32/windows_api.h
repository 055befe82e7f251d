// The one way this backend includes the Windows API.
#pragma once

// Trap: without NOMINMAX, <windows.h> defines min and max as macros and breaks
// std::min / std::max.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// Trap: <wingdi.h> defines GetRValue, GetGValue and GetBValue as macros, which would
// rewrite the clock's own functions of those names in core/types.h.
#undef GetRValue
#undef GetGValue
#undef GetBValue
