// The one way the driver includes the Windows API: wide by default.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#include <windows.h>
// shellapi.h needs windows.h first
#include <shellapi.h>
