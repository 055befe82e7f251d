// The opaque handle type every role of the platform interface hands out.
#pragma once

#include <cstdint>

namespace velmora {

// An opaque window or icon handle, as the system gives it.
using THandle = std::uintptr_t;

}  // namespace velmora
